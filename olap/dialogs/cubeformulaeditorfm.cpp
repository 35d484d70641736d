/*
 * A formula editor dialog with a Scintilla code editor above a list of facts and their functions.
 * The list is copied from a source tree by the LoadTreeA action, and a double-click on the
 * selected node or Enter on the current one inserts its reference at the caret. Save and Close set
 * closingChoice_ and close the window, and done() turns that choice into the dialog's result. The
 * event filter watches the editor for Esc and Ctrl+Tab, the list's viewport for mouse presses, and
 * the list for Enter.
 */
#include "olap/dialogs/cubeformulaeditorfm.h"

#include "data/toolbarutils.h"
#include "olap/dialogs/formulacolour.h"
#include "olap/grid/xpcontrols.h"

#include <Qsci/qscilexercpp.h>
#include <Qsci/qsciscintilla.h>
#include <QAction>
#include <QGroupBox>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QSplitter>
#include <QToolBar>
#include <QVBoxLayout>

namespace tamsel::olap {

namespace {

// Comments green, identifiers navy, numbers blue, strings (the quoted
// operands) purple.
QsciLexer* formulaLexer(QObject* parent, const QFont& font) {
    // The C++ lexer is reused for colouring only; formula text is neither parsed nor checked here.
    auto* l = new QsciLexerCPP(parent);
    l->setDefaultFont(font);
    l->setFont(font);
    const QColor green(0, 128, 0), navy(0, 0, 128), blue(0, 0, 255), purple(128, 0, 128);
    for (int s : {QsciLexerCPP::Comment, QsciLexerCPP::CommentLine, QsciLexerCPP::CommentDoc,
                  QsciLexerCPP::CommentLineDoc})
        l->setColor(green, s);
    for (int s : {QsciLexerCPP::Identifier, QsciLexerCPP::Keyword, QsciLexerCPP::Operator})
        l->setColor(navy, s);
    l->setColor(blue, QsciLexerCPP::Number);
    for (int s : {QsciLexerCPP::DoubleQuotedString, QsciLexerCPP::SingleQuotedString,
                  QsciLexerCPP::UnclosedString})
        l->setColor(purple, s);
    return l;
}

QFont editorFont() {
    QFont f(QStringLiteral("Courier New"));
    f.setStyleHint(QFont::TypeWriter);
    f.setFixedPitch(true);
    f.setPointSize(10);  // 13 pixels on a 96 dpi screen; the editor sizes its styles by points
    return f;
}

}  // namespace

TCubeFormulaEditorFm::TCubeFormulaEditorFm(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("CubeFormulaEditorFm"));
    setWindowTitle(QStringLiteral("Редактор формул"));
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint);
    resize(520, 420);

    SelectA = data::NewAction(this, "SelectA", QStringLiteral("Сохранить"), QKeySequence(Qt::CTRL | Qt::Key_S));
    CloseA = data::NewAction(this, "CloseA", QStringLiteral("Закрыть"), QKeySequence(Qt::Key_Escape));
    LoadTreeA = data::NewAction(this, "LoadTreeA", QStringLiteral("LoadTreeA"));
    // Window-wide shortcuts fire whether the editor or the fact list has the focus.
    for (QAction* a : {SelectA, CloseA, LoadTreeA})
        a->setShortcutContext(Qt::WindowShortcut);
    // The choice must be set before close() because done() reads it.
    connect(SelectA, &QAction::triggered, this, [this] {
        closingChoice_ = 1;
        close();
    });
    connect(CloseA, &QAction::triggered, this, [this] {
        closingChoice_ = 0;
        close();
    });
    connect(LoadTreeA, &QAction::triggered, this, &TCubeFormulaEditorFm::loadTree);
    data::SetActionHints({SelectA, CloseA, LoadTreeA});

    ToolBar = new QToolBar(this);
    ToolBar->setObjectName(QStringLiteral("ToolBar"));
    ToolBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    data::AddActionGroups(ToolBar, {{SelectA}, {CloseA}});
    data::SetupToolBar(ToolBar, true, true);

    FormulaGb = new QGroupBox(QStringLiteral("Формула"), this);
    FormulaGb->setObjectName(QStringLiteral("FormulaGb"));
    Editor = new QsciScintilla(FormulaGb);
    Editor->setObjectName(QStringLiteral("Editor"));
    const QFont font = editorFont();
    Editor->setFont(font);
    Editor->setLexer(formulaLexer(Editor, font));
    // Hides the three margins, so the text starts at the left edge.
    Editor->setMarginWidth(0, 0);
    Editor->setMarginWidth(1, 0);
    Editor->setMarginWidth(2, 0);
    Editor->setAutoIndent(true);
    Editor->setIndentationsUseTabs(false);
    Editor->setTabIndents(true);
    Editor->setBackspaceUnindents(true);
    Editor->setUtf8(true);
    // The horizontal scroll width starts at 1 and, with tracking on, grows to the longest line
    // shown.
    Editor->SendScintilla(QsciScintillaBase::SCI_SETHSCROLLBAR, 1);
    Editor->SendScintilla(QsciScintillaBase::SCI_SETSCROLLWIDTHTRACKING, 1);
    Editor->SendScintilla(QsciScintillaBase::SCI_SETSCROLLWIDTH, 1);
    // The editor keeps Esc for itself; here it closes the window.
    Editor->installEventFilter(this);
    auto* box = new QVBoxLayout(FormulaGb);
    box->setContentsMargins(4, 4, 4, 4);
    box->addWidget(Editor);

    FactTree = new TXPCheckTreeView(this);
    FactTree->setObjectName(QStringLiteral("FactTree"));
    FactTree->CheckMode = cmSingle;
    FactTree->setIndentation(19);
    FactTree->setIconSize(QSize(16, 16));
    FactTree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Mouse events arrive at the viewport, key events at the tree itself, so both are watched.
    FactTree->viewport()->installEventFilter(this);
    FactTree->installEventFilter(this);

    Splitter = new QSplitter(Qt::Vertical, this);
    Splitter->addWidget(FormulaGb);
    Splitter->addWidget(FactTree);
    Splitter->setStretchFactor(0, 1);
    Splitter->setStretchFactor(1, 2);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->addWidget(ToolBar);
    layout->addWidget(Splitter, 1);
}

QString TCubeFormulaEditorFm::Text() const {
    // Blanks at the ends of lines are dropped, as the editor trims them.
    QString text = Editor->text();
    // Removes spaces and tabs before a line break or the end, keeping the break itself: "a  \nb\t"
    // becomes "a\nb".
    static const QRegularExpression trailing(QStringLiteral("[ \\t]+(?=\\r?\\n|$)"));
    text.remove(trailing);
    return text;
}

void TCubeFormulaEditorFm::SetText(const QString& text) { Editor->setText(text); }

void TCubeFormulaEditorFm::loadTree() {
    FactTree->clear();
    if (!source_)
        return;
    const QIcon factIcon(LoadResBitmap(QStringLiteral("SUMMARIES")));
    const QIcon functionIcon(LoadResBitmap(QStringLiteral("AGGREGATIONS")));
    // Copies two levels of the source tree, facts and their direct children, by text only; deeper
    // levels and any check states are not taken over.
    for (int i = 0; i < source_->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* fact = source_->topLevelItem(i);
        TXPCheckTreeNode* node = FactTree->AddNode(nullptr, fact->text(0));
        node->setIcon(0, factIcon);
        for (int k = 0; k < fact->childCount(); ++k)
            FactTree->AddNode(node, fact->child(k)->text(0))->setIcon(0, functionIcon);
    }
}

void TCubeFormulaEditorFm::InsertReference(QTreeWidgetItem* node) {
    if (!node)
        return;
    const QString reference = FormulaReference(node);
    int line = 0, index = 0;
    Editor->getCursorPosition(&line, &index);
    Editor->insertAt(reference, line, index);
    // Puts the caret just past the inserted reference, so successive inserts follow one another.
    Editor->setCursorPosition(line, index + int(reference.size()));
}

bool TCubeFormulaEditorFm::eventFilter(QObject* watched, QEvent* event) {
    if (watched == Editor && event->type() == QEvent::ShortcutOverride &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        event->ignore();  // not the editor's: the window's shortcut runs
        return true;
    }
    // Tab indents in the editor; Ctrl+Tab moves on to the fact list.
    if (watched == Editor && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Tab &&
        static_cast<QKeyEvent*>(event)->modifiers() == Qt::ControlModifier) {
        FactTree->setFocus(Qt::TabFocusReason);
        return true;
    }
    if (watched == FactTree->viewport()) {
        if (event->type() == QEvent::MouseButtonPress) {
            // The press position is kept so that a double-click counts only if both its press and
            // its double-click landed on the selected node.
            pressPos_ = static_cast<QMouseEvent*>(event)->position().toPoint();
        } else if (event->type() == QEvent::MouseButtonDblClick) {
            // Only a double-click on the selected node itself inserts.
            QTreeWidgetItem* selected = FactTree->currentItem();
            const QPoint at = static_cast<QMouseEvent*>(event)->position().toPoint();
            if (selected && selected->isSelected() && FactTree->itemAt(pressPos_) == selected &&
                FactTree->itemAt(at) == selected) {
                InsertReference(selected);
                return true;
            }
        }
    } else if (watched == FactTree && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && FactTree->currentItem()) {
            InsertReference(FactTree->currentItem());
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TCubeFormulaEditorFm::showEvent(QShowEvent* event) {
    // Reset on every showing, so a Save from an earlier showing cannot make a later Esc or
    // close-box answer OK.
    pressPos_ = QPoint(-1, -1);
    closingChoice_ = 0;
    QDialog::showEvent(event);
    Editor->setFocus();
}

void TCubeFormulaEditorFm::done(int result) {
    // However the window closes, only "Сохранить" answers OK.
    Q_UNUSED(result);
    // Esc and the close box leave the choice at 0 and give Rejected; Ctrl+S sets 1 and gives
    // Accepted, whatever result was asked for.
    QDialog::done(closingChoice_ == 1 ? QDialog::Accepted : QDialog::Rejected);
}

}  // namespace tamsel::olap
