// The designer's user-fact dialogs: the name prompt and the formula editor
// with its fact list.
#include "dialogfixture.h"

#include "olap/dialogs/cubedesignertreeedfm.h"
#include "olap/dialogs/cubeformulaeditorfm.h"
#include "olap/grid/xpcontrols.h"

#include <Qsci/qsciscintilla.h>
#include <QAction>
#include <QLineEdit>
#include <QPushButton>
#include <QToolBar>
#include <QToolButton>

using namespace tamsel::olap;

namespace {

// A designer-like facts tree: a fact source with its eleven functions and
// a user fact with "Сумма" only.
struct SourceTree {
    TXPCheckTreeView tree;
    SourceTree() {
        TXPCheckTreeNode* v = tree.AddNode(nullptr, "Выручка");
        for (const char* f : {"Сумма", "Колич", "Среднее"})
            tree.AddNode(tree.AddNode(v, QString::fromUtf8(f)), "значение");  // sub-functions are not copied
        SetNodeState(v, csChecked);
        tree.AddNode(tree.AddNode(nullptr, "Доля"), "Сумма");
    }
};

QStringList listed(const QTreeWidget* tree) {
    QStringList out;
    for (QTreeWidgetItemIterator it(const_cast<QTreeWidget*>(tree)); *it; ++it)
        out << QString((*it)->parent() ? "  " : "") + (*it)->text(0) +
                   QString(TXPCheckTreeView::AsNode(*it)->CheckState() ? "+" : "");
    return out;
}

}  // namespace

TEST(FactNamePrompt, OffersThePreviousNameSelected) {
    TCubeDesignerTreeEdFm prompt;
    EXPECT_EQ(prompt.windowTitle(), "Новый вычислимый факт");
    EXPECT_TRUE(tamsel::test::WhileModal([&] { prompt.exec(); },
                                    [&](QWidget*) {
                                        prompt.Edit->insert("Доля");  // typed (the test keyboard has no Cyrillic)
                                        QTest::keyClick(prompt.Edit, Qt::Key_Return);
                                    }));
    EXPECT_EQ(prompt.result(), QDialog::Accepted);
    EXPECT_EQ(prompt.Edit->text(), "Доля");
    EXPECT_TRUE(tamsel::test::WhileModal([&] { prompt.exec(); },
                                    [&](QWidget*) {
                                        EXPECT_EQ(prompt.Edit->selectedText(), "Доля");
                                        EXPECT_TRUE(prompt.Edit->hasFocus());
                                        prompt.Edit->insert("Наценка");
                                        QTest::keyClick(prompt.Edit, Qt::Key_Escape);
                                    }));
    EXPECT_EQ(prompt.result(), QDialog::Rejected);
    EXPECT_EQ(prompt.Edit->text(), "Наценка");
}

TEST(FormulaEditor, FactListIsCopiedFromTheSourceTree) {
    TCubeFormulaEditorFm editor;
    EXPECT_EQ(editor.windowTitle(), "Редактор формул");
    EXPECT_EQ(editor.SelectA->text(), "Сохранить");
    EXPECT_EQ(editor.SelectA->toolTip(), "Сохранить");
    // The tool bar's buttons read as words, as in the designer's other windows.
    const auto* closeButton = qobject_cast<QToolButton*>(editor.ToolBar->widgetForAction(editor.CloseA));
    ASSERT_NE(closeButton, nullptr);
    EXPECT_EQ(closeButton->text(), "Закрыть");
    EXPECT_EQ(editor.CloseA->toolTip(), "Закрыть");
    editor.LoadTreeA->trigger();  // no source: empty
    EXPECT_EQ(editor.FactTree->topLevelItemCount(), 0);
    SourceTree source;
    editor.SetSourceTree(&source.tree);
    editor.LoadTreeA->trigger();
    EXPECT_EQ(listed(editor.FactTree),
              QStringList({"Выручка", "  Сумма", "  Колич", "  Среднее", "Доля", "  Сумма"}));
    EXPECT_EQ(editor.FactTree->indentation(), 19);
    // Loading again replaces the list.
    editor.LoadTreeA->trigger();
    EXPECT_EQ(editor.FactTree->topLevelItemCount(), 2);
}

TEST(FormulaEditor, ReferencesGoInAtTheCaretOnlyForTheSelectedNode) {
    SourceTree source;
    TCubeFormulaEditorFm editor;
    editor.SetSourceTree(&source.tree);
    editor.LoadTreeA->trigger();
    editor.SetText("ab*2\nxy");
    editor.resize(500, 400);
    editor.show();
    // The caret in the middle of a word: the reference goes in without blanks.
    editor.Editor->setCursorPosition(0, 1);
    QTreeWidgetItem* fact = editor.FactTree->topLevelItem(0);
    editor.FactTree->setCurrentItem(fact);
    const QPoint onFact = editor.FactTree->visualItemRect(fact).center();
    QTest::mouseClick(editor.FactTree->viewport(), Qt::LeftButton, {}, onFact);
    QTest::mouseDClick(editor.FactTree->viewport(), Qt::LeftButton, {}, onFact);
    EXPECT_EQ(editor.Editor->text(), "a\"Выручка\"b*2\nxy");
    int line = -1, index = -1;
    editor.Editor->getCursorPosition(&line, &index);
    EXPECT_EQ(line, 0);
    EXPECT_EQ(index, 10);
    // Enter on a function node inserts "fact"."function".
    editor.FactTree->setCurrentItem(fact->child(2));
    QTest::keyClick(editor.FactTree, Qt::Key_Return);
    EXPECT_EQ(editor.Editor->text(), "a\"Выручка\"\"Выручка\".\"Среднее\"b*2\nxy");
    // A double-click on the empty space below the last node inserts nothing,
    // even with a node still selected.
    const QString before = editor.Editor->text();
    const QPoint below(10, editor.FactTree->viewport()->height() - 3);
    ASSERT_EQ(editor.FactTree->itemAt(below), nullptr);
    QTest::mouseClick(editor.FactTree->viewport(), Qt::LeftButton, {}, below);
    QTest::mouseDClick(editor.FactTree->viewport(), Qt::LeftButton, {}, below);
    EXPECT_NE(editor.FactTree->currentItem(), nullptr);
    EXPECT_EQ(editor.Editor->text(), before);
    editor.close();
}

TEST(FormulaEditor, SaveAnswersOkEverythingElseCancel) {
    TCubeFormulaEditorFm editor;
    editor.SetText("\"A\" + ");
    SCOPED_TRACE("save");
    EXPECT_TRUE(tamsel::test::WhileModal([&] { editor.exec(); },
                                    [&](QWidget*) {
                                        editor.Editor->append("\n  \"B\"  ");
                                        QTest::keyClick(editor.Editor, Qt::Key_S, Qt::ControlModifier);
                                    }));
    EXPECT_EQ(editor.result(), QDialog::Accepted);
    EXPECT_EQ(editor.ClosingChoice(), 1);
    EXPECT_EQ(editor.Text(), "\"A\" +\n  \"B\"");  // trailing blanks trimmed
    // Every showing starts undecided: Esc, and the frame's close box, cancel.
    SCOPED_TRACE("esc");
    EXPECT_TRUE(tamsel::test::WhileModal([&] { editor.exec(); },
                                    [&](QWidget*) { QTest::keyClick(editor.Editor, Qt::Key_Escape); }));
    SCOPED_TRACE("close box");
    EXPECT_EQ(editor.result(), QDialog::Rejected);
    EXPECT_TRUE(tamsel::test::WhileModal([&] { editor.exec(); }, [&](QWidget*) { editor.close(); }));
    EXPECT_EQ(editor.result(), QDialog::Rejected);
}
