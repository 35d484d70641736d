// The formula dialog: its fact tree, references inserted at the cursor,
// OK with a sound or a malformed formula, colouring, and its use from the
// facts dialog.
#include "dialogfixture.h"

#include "data/messagebox.h"
#include "data/messageboxui.h"
#include "olap/dialogs/aggregatesfm.h"
#include "olap/dialogs/formulacolour.h"
#include "olap/dialogs/formulafm.h"
#include "olap/engine/formula.h"
#include "olap/engine/summarysettings.h"
#include "olap/grid/xpcontrols.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTextBlock>
#include <QTreeWidget>

using namespace tamsel;
using namespace tamsel::olap;
using dlgtest::Shop;

namespace {

// A cursor's charFormat describes the character just before it. Placing the cursor at position + 1
// therefore reads the colour of the character at position.
QColor colourAt(const QTextEdit* edit, int position) {
    QTextCursor c(edit->document());
    c.setPosition(position + 1);
    return c.charFormat().foreground().color();
}

}  // namespace

// Two user facts exist, but the tree lists only the source facts V and Q. It leaves out both the
// fact being edited and the other user fact.
TEST(FormulaDialog, TreeListsTheOtherSourceFactsWithTheirFunctions) {
    Shop shop;
    TSummaryInfo* user = shop.view.SummarySettings().AddSummary("Двойная", "\"V\"*2");
    TSummaryInfo* other = shop.view.SummarySettings().AddSummary("Тройная", "\"V\"*3");
    TfmFormula dialog;
    dialog.Setup(&shop.view, user, user->Formula());
    EXPECT_EQ(dialog.windowTitle(), "Редактор формул");
    EXPECT_EQ(dialog.ListedFacts(), QStringList({"V", "Q"}));  // no user facts
    EXPECT_EQ(dialog.tvSummaries->topLevelItem(0)->childCount(), 11);
    // The Shop's default turns statistic functions on, so V has 11 functions, and the last of
    // them, child 10, is "Медиана".
    EXPECT_EQ(dialog.tvSummaries->topLevelItem(0)->child(10)->text(0), "Медиана");
    EXPECT_EQ(dialog.edFormula->toPlainText(), "\"V\"*2");
    Q_UNUSED(other);
}

TEST(FormulaDialog, ReferencesGoInAtTheCursor) {
    Shop shop;
    TSummaryInfo* user = shop.view.SummarySettings().AddSummary("Двойная", "");
    TfmFormula dialog;
    // The third argument sets the starting text, here used in place of the fact's empty formula.
    dialog.Setup(&shop.view, user, "1+2");
    QTextCursor c = dialog.edFormula->textCursor();
    // Cursor position 2 is just after "1+". The quoted reference "Q" goes in there, and the cursor
    // ends after it at 2 + 3 = 5.
    c.setPosition(2);
    dialog.edFormula->setTextCursor(c);
    dialog.InsertReference(dialog.tvSummaries->topLevelItem(1));
    EXPECT_EQ(dialog.edFormula->toPlainText(), "1+\"Q\"2");
    EXPECT_EQ(dialog.edFormula->textCursor().position(), 5);
    // A function node inserts fact and function, joined by a dot, at the cursor left by the last
    // insertion.
    dialog.InsertReference(dialog.tvSummaries->topLevelItem(0)->child(2));
    EXPECT_EQ(dialog.edFormula->toPlainText(), "1+\"Q\"\"V\".\"Среднее\"2");
    // Space on a tree node does the same.
    dialog.tvSummaries->setCurrentItem(dialog.tvSummaries->topLevelItem(0));
    QTest::keyClick(dialog.tvSummaries, Qt::Key_Space);
    EXPECT_EQ(dialog.edFormula->toPlainText(), "1+\"Q\"\"V\".\"Среднее\"\"V\"2");
}

TEST(FormulaDialog, OkParsesAndReportsFaultsAtTheirPosition) {
    Shop shop;
    TSummaryInfo* user = shop.view.SummarySettings().AddSummary("Двойная", "");
    data::RecordingMessageBoxUi boxes;
    data::ScopedMessageBoxUi scope(boxes);
    TfmFormula dialog;
    dialog.Setup(&shop.view, user, "\"V\" + \"Нет такого\"");
    // The unknown fact gives one message. The cursor moves to 6, the length of "\"V\" + ", which
    // is where the bad operand starts.
    EXPECT_FALSE(dialog.TryAccept());
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].request.text, "Неизвестный факт: Нет такого");
    EXPECT_EQ(dialog.edFormula->textCursor().position(), 6);  // at the faulty operand
    EXPECT_EQ(dialog.TakeParser(), nullptr);
    // Referring to itself is no reference either.
    dialog.Setup(&shop.view, user, "\"Двойная\"");
    EXPECT_FALSE(dialog.TryAccept());

    // The lower-case "v" is accepted, so fact names match regardless of case. The parser keeps the
    // text exactly as typed.
    dialog.Setup(&shop.view, user, "\"v\" * 2 + \"Q\".\"Макс\"");
    EXPECT_TRUE(dialog.TryAccept());
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    const std::unique_ptr<TFormulaParser> parser = dialog.TakeParser();
    ASSERT_NE(parser, nullptr);
    EXPECT_EQ(parser->Text(), "\"v\" * 2 + \"Q\".\"Макс\"");
}

TEST(FormulaDialog, EnterIsOkAndTheEditTakesNoLineBreaks) {
    Shop shop;
    TSummaryInfo* user = shop.view.SummarySettings().AddSummary("Двойная", "");
    TfmFormula dialog;
    std::unique_ptr<TFormulaParser> parser;
    EXPECT_TRUE(tamsel::test::WhileModal([&] { parser = dialog.EditFormula(&shop.view, user); },
                                    [&](QWidget*) {
                                        // A formula ending in "/" is malformed, so Return leaves
                                        // the dialog open. End then moves the cursor to the end,
                                        // "4" completes the formula, and the second Return
                                        // accepts.
                                        QTest::keyClicks(dialog.edFormula, "\"V\"/");
                                        QTest::keyClick(dialog.edFormula, Qt::Key_Return);
                                        EXPECT_TRUE(dialog.isVisible());  // malformed: stays open
                                        QTest::keyClick(dialog.edFormula, Qt::Key_End);
                                        QTest::keyClicks(dialog.edFormula, "4");
                                        QTest::keyClick(dialog.edFormula, Qt::Key_Return);
                                    }));
    ASSERT_NE(parser, nullptr);
    EXPECT_EQ(parser->Text(), "\"V\"/4");
    // Neither Return broke the line, so the edit holds one block.
    EXPECT_EQ(dialog.edFormula->document()->blockCount(), 1);

    // Esc makes EditFormula return nullptr.
    EXPECT_TRUE(tamsel::test::WhileModal([&] { parser = dialog.EditFormula(&shop.view, user); },
                                    [&](QWidget*) { QTest::keyClick(dialog.edFormula, Qt::Key_Escape); }));
    EXPECT_EQ(parser, nullptr);
}

TEST(FormulaDialog, ColouringSpans) {
    const QStringList facts{"V", "Выручка"};
    const QColor purple = kFormulaOperandColor, red = kFormulaErrorColor, blue = kFormulaFunctionColor;
    const QColor none;
    // Each span is a start, a length, a colour and a flag. Bracket spans have an empty colour and
    // the flag set, and an unmatched bracket gets one more span in red. The whole vector is
    // compared with ==, so the span order counts as well.
    struct Case {
        const char* text;
        std::vector<TFormulaSpan> spans;
    };
    // For example, "\"выручка\".\"Макс\"" is 9 + 1 + 6 = 16 characters in operand colour. An
    // unknown function makes the whole "\"V\".\"Нет\"" red. An unclosed quote in "1+\"V" marks its
    // last 2 characters. A bracket inside quotes, as in round, is not paired.
    const Case cases[] = {
        {"\"v\"+\"Нет\"", {{0, 3, purple, false}, {4, 5, red, false}}},
        {"\"выручка\".\"Макс\"*2", {{0, 16, purple, false}}},
        {"\"V\".\"Нет\"", {{0, 9, red, false}}},
        {"1+\"V", {{2, 2, red, false}}},
        {"((1)", {{0, 1, none, true}, {1, 1, none, true}, {3, 1, none, true}, {0, 1, red, true}}},
        {"(1))", {{0, 1, none, true}, {2, 1, none, true}, {3, 1, none, true}, {3, 1, red, true}}},
        {"round(\"(\")", {{6, 3, red, false}, {5, 1, none, true}, {9, 1, none, true}, {0, 5, blue, false}}},
        {"IF(1,SIN (2))", {{2, 1, none, true}, {9, 1, none, true}, {11, 1, none, true}, {12, 1, none, true},
                           {0, 2, none, true}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormulaColouring(QString::fromUtf8(c.text), facts), c.spans) << c.text;
}

// In SIN("V")+"X", characters 0–2 are the function. Position 4 is the opening quote of "V", 8 is
// the plus sign and 10 is the unknown X.
TEST(FormulaDialog, TextIsColouredAsItIsTyped) {
    Shop shop;
    TSummaryInfo* user = shop.view.SummarySettings().AddSummary("Двойная", "");
    TfmFormula dialog;
    dialog.Setup(&shop.view, user, QString());
    QTest::keyClicks(dialog.edFormula, "SIN(\"V\")+\"X\"");
    EXPECT_EQ(colourAt(dialog.edFormula, 0), kFormulaFunctionColor);
    EXPECT_EQ(colourAt(dialog.edFormula, 4), kFormulaOperandColor);
    EXPECT_EQ(colourAt(dialog.edFormula, 8), QColor(Qt::black));
    EXPECT_EQ(colourAt(dialog.edFormula, 10), kFormulaErrorColor);
    EXPECT_EQ(dialog.edFormula->textCursor().position(), 12);  // the cursor stays at the end
}

// Clicking the formula button opens the formula dialog modally, and WhileModal passes it in as
// modal. OK updates the details edit and Copy() right away, but the view's formula changes only on
// Apply.
TEST(FormulaDialog, FactsDialogKeepsTheAcceptedFormula) {
    Shop shop;
    shop.view.SummarySettings().AddSummary("Двойная", "\"V\"*2");
    TfmAggregates facts;
    facts.Setup(shop.view);
    facts.tv->setCurrentItem(facts.tv->topLevelItem(2));
    EXPECT_TRUE(tamsel::test::WhileModal([&] { facts.btnFormula->click(); },
                                    [&](QWidget* modal) {
                                        auto* dialog = qobject_cast<TfmFormula*>(modal);
                                        ASSERT_NE(dialog, nullptr);
                                        // The list leaves out "Двойная", the user fact whose
                                        // formula is being edited.
                                        EXPECT_EQ(dialog->ListedFacts(), QStringList({"V", "Q"}));
                                        dialog->edFormula->setPlainText("\"Q\" + 1");
                                        dialog->btnOk->click();
                                    }));
    EXPECT_EQ(facts.ed->text(), "\"Q\" + 1");
    EXPECT_EQ(facts.Copy()->GetItem(2)->Formula(), "\"Q\" + 1");
    EXPECT_EQ(shop.view.SummarySettings().GetItem(2)->Formula(), "\"V\"*2");
    facts.Apply();
    EXPECT_EQ(shop.view.SummarySettings().GetItem(2)->Formula(), "\"Q\" + 1");
}
