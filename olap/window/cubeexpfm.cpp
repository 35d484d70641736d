/*
 * A small always-on-top tool window showing read-only lines in a monospace, unwrapped text box,
 * either cube information or the contents of the cell under the pointer. Callers push whole line
 * lists through UpdateLines. UpdateLines compares them with what Lines reads back from the
 * document and edits only lines that differ, appending or trimming at the end, inside one edit
 * block.
 */
#include "olap/window/cubeexpfm.h"

#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextCursor>
#include <QVBoxLayout>

namespace tamsel::olap {

TCubeExpFm::TCubeExpFm(QWidget* owner, bool isInfoWindow)
    : QDialog(owner, Qt::Tool | Qt::WindowStaysOnTopHint), isInfo_(isInfoWindow) {
    setWindowTitle(isInfoWindow ? QStringLiteral("Информация по Кубу") : QStringLiteral("Просмотр ячейки Куба"));
    setSizeGripEnabled(true);
    // Showing it leaves the keyboard with the window the user works in.
    setAttribute(Qt::WA_ShowWithoutActivating);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    Memo = new QPlainTextEdit(this);
    Memo->setObjectName(QStringLiteral("Memo"));
    Memo->setReadOnly(true);
    Memo->setLineWrapMode(QPlainTextEdit::NoWrap);
    QFont font(QStringLiteral("Courier New"));
    font.setStyleHint(QFont::Monospace);
    font.setPixelSize(13);
    Memo->setFont(font);
    layout->addWidget(Memo);
    resize(360, 200);
}

void TCubeExpFm::showEvent(QShowEvent* event) {
    // 200 of 255 gives the window about 78% opacity.
    setWindowOpacity(200.0 / 255.0);
    // In cell-view mode every showing resets the prompt text and hides both scroll bars, so
    // earlier cell text is cleared.
    if (!isInfo_) {
        Memo->setPlainText(QStringLiteral("Переведите указатель \"мышки\" на ячейку с данными..."));
        Memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        Memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    }
    QDialog::showEvent(event);
}

QStringList TCubeExpFm::Lines() const {
    QStringList lines;
    for (QTextBlock b = Memo->document()->firstBlock(); b.isValid(); b = b.next())
        lines << b.text();
    // An empty document still has one empty block; it is reported as no lines. A single empty line
    // reads the same way.
    if (lines.size() == 1 && lines[0].isEmpty())
        lines.clear();
    return lines;
}

void TCubeExpFm::UpdateLines(const QStringList& lines) {
    QTextDocument* doc = Memo->document();
    QStringList old = Lines();
    // Filling an empty document in one call avoids the empty first block that appending with a
    // leading line break would leave.
    if (old.isEmpty() && !lines.isEmpty()) {
        Memo->setPlainText(lines.join(QLatin1Char('\n')));
        return;
    }
    QTextCursor cursor(doc);
    cursor.beginEditBlock();
    for (int i = 0; i < lines.size(); ++i) {
        if (i < old.size()) {
            if (old[i] == lines[i])
                continue;
            QTextBlock b = doc->findBlockByNumber(i);
            cursor.setPosition(b.position());
            // A block's length counts its trailing separator, so minus 1 selects the line's text
            // without the break after it.
            cursor.setPosition(b.position() + b.length() - 1, QTextCursor::KeepAnchor);
            cursor.insertText(lines[i]);
        } else {
            cursor.movePosition(QTextCursor::End);
            // Each new line gets its own break, so it becomes a new block after the last.
            cursor.insertText(QStringLiteral("\n") + lines[i]);
        }
    }
    if (old.size() > lines.size()) {
        if (lines.isEmpty()) {
            cursor.select(QTextCursor::Document);
            cursor.removeSelectedText();
        } else {
            QTextBlock last = doc->findBlockByNumber(int(lines.size()) - 1);
            cursor.setPosition(last.position() + last.length() - 1);
            cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
            cursor.removeSelectedText();
        }
    }
    // One edit block makes all the changes a single document update.
    cursor.endEditBlock();
}

}  // namespace tamsel::olap
