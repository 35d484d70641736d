/*
 * Runs the formula dialog. TFormulaEdit is the single-line input. TfmFormula fills a tree of the
 * view's other facts and their functions, recolours the input on every change and parses it on OK.
 * The OK button doesn't accept by itself: TryAccept builds a TFormulaParser from the text and
 * accepts only when its constructor doesn't throw. The parser then stays in parser_ until
 * TakeParser moves it out. Setup has to come first, since it sets the view and fact that the tree
 * and the parser use.
 */
#include "olap/dialogs/formulafm.h"

#include "data/messagebox.h"
#include "olap/dialogs/dialogbuttons.h"
#include "olap/dialogs/formulacolour.h"
#include "olap/engine/formula.h"
#include "olap/engine/gridinfo.h"
#include "olap/engine/summarysettings.h"
#include "olap/grid/xpcontrols.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMimeData>
#include <QPushButton>
#include <QTextBlock>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <tuple>

namespace tamsel::olap {

// ---- TFormulaEdit ---------------------------------------------------------------------

TFormulaEdit::TFormulaEdit(QWidget* parent) : QTextEdit(parent) {
    // Rich text is refused so pasted or typed text brings no formats of its own; Recolour does all
    // the formatting.
    setAcceptRichText(false);
    setTabChangesFocus(true);
    setLineWrapMode(QTextEdit::WidgetWidth);
}

void TFormulaEdit::keyPressEvent(QKeyEvent* event) {
    // An ignored key event goes on to the parent widgets, so the dialog's own Enter handling can
    // click the default button.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->ignore();  // the dialog's default button
        return;
    }
    QTextEdit::keyPressEvent(event);
}

void TFormulaEdit::insertFromMimeData(const QMimeData* source) {
    QString text = source->text();
    // CRLF is replaced first so it becomes one blank instead of two.
    text.replace(QLatin1String("\r\n"), QLatin1String(" "));
    text.replace('\r', ' ');
    text.replace('\n', ' ');
    insertPlainText(text);
}

// ---- TfmFormula -------------------------------------------------------------------------

namespace {

// Function nodes carry their function index under this role.
constexpr int kFunctionRole = Qt::UserRole;

class SpaceInserts : public QObject {
public:
    // The filter is parented to the tree, so it is deleted with it.
    SpaceInserts(TfmFormula* dialog, QTreeWidget* tree) : QObject(tree), dialog_(dialog), tree_(tree) {}

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Space &&
            tree_->currentItem()) {
            dialog_->InsertReference(tree_->currentItem());
            // Consuming Space keeps the tree from handling it too. With no current item, Space
            // passes through.
            return true;
        }
        return false;
    }

private:
    TfmFormula* dialog_;
    QTreeWidget* tree_;
};

}  // namespace

TfmFormula::TfmFormula(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("fmFormula"));
    setWindowTitle(QStringLiteral("Редактор формул"));
    resize(420, 360);

    gbFormula = new QGroupBox(QStringLiteral("Формула"), this);
    gbFormula->setObjectName(QStringLiteral("gbFormula"));
    edFormula = new TFormulaEdit(gbFormula);
    edFormula->setObjectName(QStringLiteral("edFormula"));
    edFormula->setFixedHeight(64);
    auto* box = new QVBoxLayout(gbFormula);
    box->addWidget(edFormula);
    connect(edFormula, &QTextEdit::textChanged, this, &TfmFormula::Recolour);

    tvSummaries = new QTreeWidget(this);
    tvSummaries->setObjectName(QStringLiteral("tvSummaries"));
    tvSummaries->setHeaderHidden(true);
    tvSummaries->setIconSize(QSize(16, 16));
    tvSummaries->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tvSummaries->installEventFilter(new SpaceInserts(this, tvSummaries));
    connect(tvSummaries, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) { InsertReference(item); });

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(gbFormula);
    layout->addWidget(tvSummaries, 1);
    // okAccepts is false, so OK goes through TryAccept, which accepts only a formula that parses.
    std::tie(btnOk, btnCancel) = AddDialogButtons(this, layout, QStringLiteral("&Ok"), "btnOk",
                                                  QStringLiteral("&Cancel"), "btnCancel", false);
    connect(btnOk, &QPushButton::clicked, this, &TfmFormula::TryAccept);
}

TfmFormula::~TfmFormula() = default;

void TfmFormula::Setup(TGridInfo* view, TSummaryInfo* fact, const QString& text) {
    view_ = view;
    fact_ = fact;
    // Dropping the previous parser keeps an earlier accepted result from being returned after this
    // run.
    parser_.reset();
    tvSummaries->clear();
    const QIcon factIcon(LoadResBitmap(QStringLiteral("SUMMARIES")));
    const QIcon functionIcon(LoadResBitmap(QStringLiteral("AGGREGATIONS")));
    if (view) {
        const TSummarySettings& facts = view->SummarySettings();
        for (int i = 0; i < facts.Count(); ++i) {
            const TSummaryInfo* f = facts.GetItem(i);
            // The fact being edited and user facts are left out of the tree, and so out of
            // ListedFacts. A quoted reference to them therefore colours red.
            if (f == fact || f->IsUserFact())
                continue;
            auto* node = new QTreeWidgetItem(tvSummaries, QStringList{f->DisplayName()});
            node->setIcon(0, factIcon);
            // Every fact gets one child per function, in function index order.
            for (int k = 0; k < kFunctionCount; ++k) {
                auto* child = new QTreeWidgetItem(node, QStringList{GetFunctionCaption(k)});
                child->setIcon(0, functionIcon);
                child->setData(0, kFunctionRole, k);
            }
        }
    }
    edFormula->setPlainText(text);
    // The cursor goes to the end of the starting text, so typing continues it.
    QTextCursor cursor = edFormula->textCursor();
    cursor.movePosition(QTextCursor::End);
    edFormula->setTextCursor(cursor);
    edFormula->setFocus();
}

std::unique_ptr<TFormulaParser> TfmFormula::EditFormula(TGridInfo* view, TSummaryInfo* fact, const QString& text) {
    Setup(view, fact, text);
    if (exec() != QDialog::Accepted)
        return nullptr;
    // TakeParser moves the parser out, which leaves parser_ empty.
    return TakeParser();
}

std::unique_ptr<TFormulaParser> TfmFormula::EditFormula(TGridInfo* view, TSummaryInfo* fact) {
    // Without a fact, the dialog starts from an empty text.
    return EditFormula(view, fact, fact ? fact->Formula() : QString());
}

std::unique_ptr<TFormulaParser> TfmFormula::TakeParser() { return std::move(parser_); }

bool TfmFormula::TryAccept() {
    try {
        // The parser constructor reports a malformed formula by throwing EParseError; only then is
        // any parser cleared.
        parser_ = std::make_unique<TFormulaParser>(edFormula->toPlainText(), fact_, view_);
    } catch (const EParseError& e) {
        parser_.reset();
        data::ShowError(e.message());
        QTextCursor cursor = edFormula->textCursor();
        const int length = int(edFormula->toPlainText().size());
        // The error position is taken as one-based: 5 puts the cursor at offset 4, and 0 is
        // clamped to offset 0.
        cursor.setPosition(std::clamp(e.Position() - 1, 0, length));
        edFormula->setTextCursor(cursor);
        edFormula->setFocus();
        return false;
    }
    accept();
    return true;
}

QStringList TfmFormula::ListedFacts() const {
    QStringList out;
    // Only top-level nodes are facts, and their captions are what the colouring accepts as
    // operands.
    for (int i = 0; i < tvSummaries->topLevelItemCount(); ++i)
        out << tvSummaries->topLevelItem(i)->text(0);
    return out;
}

void TfmFormula::InsertReference(QTreeWidgetItem* node) {
    if (!node)
        return;
    const QString reference = FormulaReference(node);
    QString text = edFormula->toPlainText();
    QTextCursor cursor = edFormula->textCursor();
    // A trailing line break is dropped by rewriting the text before the insert, and the cursor is
    // kept within the shortened text.
    if (text.endsWith('\n')) {
        text.chop(1);
        edFormula->setPlainText(text);
        cursor = edFormula->textCursor();
        cursor.setPosition(std::min(cursor.position(), int(text.size())));
    }
    cursor.insertText(reference);
    edFormula->setTextCursor(cursor);
}

void TfmFormula::Recolour() {
    // Changing character formats modifies the document and can fire textChanged again; the flag
    // turns those nested calls into no-ops.
    if (colouring_)
        return;
    colouring_ = true;
    const QString text = edFormula->toPlainText();
    const int position = edFormula->textCursor().position();
    QTextCursor all(edFormula->document());
    all.select(QTextCursor::Document);
    QTextCharFormat plain;
    plain.setForeground(Qt::black);
    plain.setFontWeight(QFont::Normal);
    // The whole text is reset before the spans are merged. A span with an invalid colour or
    // without bold only adds to the format already there.
    all.setCharFormat(plain);
    for (const TFormulaSpan& span : FormulaColouring(text, ListedFacts())) {
        QTextCursor c(edFormula->document());
        c.setPosition(span.Start);
        c.setPosition(span.Start + span.Length, QTextCursor::KeepAnchor);
        QTextCharFormat f;
        if (span.Color.isValid())
            f.setForeground(span.Color);
        if (span.Bold)
            f.setFontWeight(QFont::Bold);
        c.mergeCharFormat(f);
    }
    // The cursor position saved before formatting is put back, clamped to the text length.
    QTextCursor restore = edFormula->textCursor();
    restore.setPosition(std::min(position, int(text.size())));
    edFormula->setTextCursor(restore);
    colouring_ = false;
}

}  // namespace tamsel::olap
