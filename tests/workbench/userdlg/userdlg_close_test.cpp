// The close protocol driven as a user would: keys, the buttons, the close
// box, and the script's own EnterClose, with change and close procedures.
#include "userdlgfixture.h"

#include <QApplication>
#include <QPushButton>

using namespace tamsel;
using tamsel::test::UserDlgTest;
using tamsel::test::WhileShown;

namespace {

// Pascal helper the scripts use to log a boolean as a single letter Y or N.
const char* const kYN = "function YN(x: boolean): string;\nbegin\n  if x then Result := 'Y' else Result := 'N';\nend;\n";

// The string field is item 0 and the number item 1, so n is 1, control(1) is the number box, and
// EnterStart(n) focuses it.
TEST_F(UserDlgTest, CloseProcedureVetoesOkUntilTheNumberIsTypedThenEnterCloses) {
    const QString script = QString::fromLatin1(kYN) + R"(
uses ENTERDLG, LOG;
var n: integer;
procedure EnterOnChange;
begin
  WriteLog('change ' + IntToStr(EnterChOb) + ' ' + EnterGetValue(EnterChOb));
end;
procedure EnterOnClose;
begin
  if EnterGetIsOk and (EnterGetValue(n) = '') then begin
    WriteLog('veto');
    EnterSetCanClose(False);
  end;
end;
begin
  EnterInit;
  EnterAddString('Client', 100, 'Клиент', '');
  n := EnterAddNum('Amount', 100, 'Сумма', 1000, 0);
  WriteLog('start ' + YN(EnterStart(n)) + ' ' + EnterGetValue(n));
end.)";
    QWidget* amount = nullptr;
    // Each step runs in turn while the dialog stays shown. Ran() counts how many steps ran.
    WhileShown user(dialog.get(),
                    {[&] {
                         // The first Return comes with the amount empty, so the close procedure
                         // logs "veto" and refuses the OK close.
                         amount = control(1);
                         ASSERT_NE(amount, nullptr);
                         EXPECT_EQ(dialog->focusWidget(), amount);
                         QTest::keyClick(amount, Qt::Key_Return);
                     },
                     [&] {
                         EXPECT_TRUE(dialog->isVisible()) << "the close procedure kept the dialog open";
                         // Each typed key fires EnterOnChange, which logs the partial values "4"
                         // and then "42" for item 1.
                         QTest::keyClicks(amount, "42");
                     },
                     [&] { QTest::keyClick(amount, Qt::Key_Return); }});
    run(script);
    EXPECT_EQ(user.Ran(), 3u);
    // "start Y 42" comes last because EnterStart returns only after the second Return closes the
    // dialog with OK.
    EXPECT_EQ(output(), (QStringList{"veto", "change 1 4", "change 1 42", "start Y 42"}));
    EXPECT_FALSE(dialog->isVisible());
}

TEST_F(UserDlgTest, EscCancelAndTheCloseBoxAnswerFalse) {
    const QString script = QString::fromLatin1(kYN) + R"(
uses ENTERDLG, LOG;
procedure EnterOnClose;
begin
  WriteLog('close ' + YN(EnterGetIsOk));
end;
begin
  EnterInit;
  EnterAddString('Client', 100, 'Клиент', '');
  WriteLog('start ' + YN(EnterStart(0)));
end.)";
    // All three ways are expected to run the close procedure with EnterGetIsOk false and to make
    // EnterStart answer false.
    const std::pair<const char*, std::function<void()>> ways[] = {
        {"Esc", [&] { QTest::keyClick(control(0), Qt::Key_Escape); }},
        {"Cancel", [&] { QTest::mouseClick(dialog->CancelBt, Qt::LeftButton); }},
        {"close box", [&] { dialog->close(); }},
    };
    for (const auto& [name, act] : ways) {
        SCOPED_TRACE(name);
        // The dialog and script run afresh each pass, and each pass is expected to log only its
        // own two lines.
        WhileShown user(dialog.get(), {act});
        run(script);
        EXPECT_EQ(user.Ran(), 1u);
        EXPECT_EQ(output(), (QStringList{"close N", "start N"}));
    }
}

// The button's procedure calls EnterClose(True). The close procedure's first call vetoes it, so
// EnterClose returns and "asked" is logged while the dialog stays open.
TEST_F(UserDlgTest, EnterCloseFromAButtonIsVetoedOnceAndItsResultStaysForTheNextClose) {
    const QString script = QString::fromLatin1(kYN) + R"(
uses ENTERDLG, LOG;
var tries: integer;
procedure EnterOnClose;
begin
  tries := tries + 1;
  WriteLog('close ' + IntToStr(tries) + ' ' + YN(EnterGetIsOk) + YN(EnterGetCanClose));
  if tries = 1 then EnterSetCanClose(False);
end;
procedure Finish;
begin
  EnterClose(True);
  WriteLog('asked');
end;
begin
  EnterInit;
  EnterAddButton('Done', 80, 'Готово', 'Готово', 'Finish');
  WriteLog('start ' + YN(EnterStart(0)));
end.)";
    WhileShown user(dialog.get(), {[&] { QTest::mouseClick(control(0), Qt::LeftButton); },
                                   [&] {
                                       EXPECT_TRUE(dialog->isVisible());
                                       // Esc now ends with the result EnterClose asked for.
                                       QTest::keyClick(dialog.get(), Qt::Key_Escape);
                                   }});
    run(script);
    EXPECT_EQ(user.Ran(), 2u);
    EXPECT_EQ(output(), (QStringList{"close 1 YY", "asked", "close 2 YY", "start Y"}));
}

TEST_F(UserDlgTest, CloseProcedureTurnsOkIntoFalse) {
    const QString script = R"(
uses ENTERDLG, LOG;
procedure EnterOnClose;
begin
  EnterSetIsOk(False);
end;
begin
  EnterInit;
  EnterAddBoolean('All', 'Все');
  if EnterStart(0) then WriteLog('true') else WriteLog('false');
end.)";
    // OK starts the close, but EnterSetIsOk(False) in the close procedure turns EnterStart's
    // answer into false.
    WhileShown user(dialog.get(), {[&] { QTest::mouseClick(dialog->OkBt, Qt::LeftButton); }});
    run(script);
    EXPECT_EQ(output(), QStringList{"false"});
}

TEST_F(UserDlgTest, ShowingTheShownDialogAgainFailsInsteadOfNesting) {
    const QString script = R"(
uses ENTERDLG, LOG;
procedure Again;
begin
  try
    EnterStart(0);
  except
    WriteLog(GetLastErrorParam);
  end;
end;
begin
  EnterInit;
  EnterAddButton('Again', 80, '', 'Ещё', 'Again');
  if not EnterStart(0) then WriteLog('cancel');
end.)";
    // The button's procedure calls EnterStart on the dialog that is already shown. The error is
    // caught and logged, the dialog stays open, and Esc then cancels it.
    WhileShown user(dialog.get(), {[&] { QTest::mouseClick(control(0), Qt::LeftButton); },
                                   [&] { QTest::keyClick(dialog.get(), Qt::Key_Escape); }});
    run(script);
    EXPECT_EQ(output(), (QStringList{"Cannot make a visible window modal", "cancel"}));
}

// z starts at 0, so the first change fails with a division by zero.
TEST_F(UserDlgTest, AProcedureThatFailsClosesTheDialogAndStopsTheScriptWithItsError) {
    const QString script = R"(
uses ENTERDLG, LOG;
var z: integer;
procedure EnterOnChange;
begin
  WriteLog('change');
  z := 1 div z;
end;
begin
  EnterInit;
  EnterAddString('Client', 100, 'Клиент', '');
  EnterStart(0);
  WriteLog('not reached');
end.)";
    // Two keys are typed, but only the first runs the change procedure. Its error closes the
    // dialog, so the script never logs "not reached".
    WhileShown user(dialog.get(), {[&] { QTest::keyClicks(control(0), "ab"); }});
    run(script);
    // The second key's change runs nothing: the first error must reach the script.
    ASSERT_EQ(output().size(), 2) << log.Lines.join('|').toStdString();
    EXPECT_EQ(output().at(0), "change");
    EXPECT_TRUE(output().at(1).startsWith("Ошибка в модуле: MAIN(")) << output().at(1).toStdString();
    // The second line is expected to carry the module name and end with the script's own error
    // text.
    EXPECT_TRUE(output().at(1).endsWith("divide by zero")) << output().at(1).toStdString();
    EXPECT_FALSE(dialog->isVisible());
}

// The items are the label (0), the string (1) and the date (2). Each EnterStart shows the dialog
// once more with a different start item.
TEST_F(UserDlgTest, StartFocusesTheItemTheCancelButtonOrNothing) {
    const QString script = R"(
uses ENTERDLG;
begin
  EnterInit;
  EnterAddLabel('Title', 200, 'Параметры', -1, 'DEFAULT', True);
  EnterAddString('Client', 100, 'Клиент', '');
  EnterAddDate('Day', 0, 'Дата');
  EnterStart(2);
  EnterStart(-1);
  EnterStart(7);
  EnterStart(1);
  EnterStart(0);
end.)";
    // Each step runs in the next showing: it notes the focus and closes.
    QList<QWidget*> focused;
    // Records where focus landed in this showing, then rejects so that the script moves on to its
    // next EnterStart.
    auto note = [&] {
        focused << dialog->focusWidget();
        dialog->reject();
    };
    WhileShown user(dialog.get(), {note, note, note, note, note});
    run(script);
    ASSERT_EQ(focused.size(), 5) << log.Lines.join('|').toStdString();
    EXPECT_EQ(focused[0], control(2));
    // -1 puts focus on the Cancel button.
    EXPECT_EQ(focused[1], dialog->CancelBt);
    // No control: the window itself keeps the focus.
    EXPECT_EQ(focused[2], dialog.get());
    // An index with no item, 7, leaves the focus on the window; index 1 focuses the string field.
    EXPECT_EQ(focused[3], control(1));
    // A label takes no focus: it stays where it was.
    EXPECT_EQ(focused[4], control(1));
}

} // namespace

namespace {

// Tab in the date field goes to the next field, as in every other field;
// Shift+Tab comes back.
TEST_F(UserDlgTest, TabLeavesTheDateFieldForTheNextField) {
    const QString script = R"(
uses ENTERDLG, LOG;
var d: integer;
begin
  EnterInit;
  d := EnterAddDate('Day', 100, 'Дата');
  EnterAddString('Client', 100, 'Клиент', '');
  if EnterStart(d) then WriteLog('ok') else WriteLog('cancelled');
end.)";
    // The date is item 0 and the string item 1, so control(0) is the date and control(1) the field
    // after it.
    QWidget *date = nullptr, *afterTab = nullptr, *afterBacktab = nullptr;
    WhileShown user(dialog.get(), {[&] {
                                       date = control(0);
                                       ASSERT_NE(date, nullptr);
                                       // The dialog is made the active window so that setFocus and
                                       // the key clicks reach it.
                                       QApplication::setActiveWindow(dialog.get());
                                       date->setFocus();
                                       // The key goes to whatever holds focus, which may be a
                                       // widget inside the date control.
                                       QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
                                       afterTab = QApplication::focusWidget();
                                       QTest::keyClick(afterTab, Qt::Key_Backtab, Qt::ShiftModifier);
                                       afterBacktab = QApplication::focusWidget();
                                       QTest::keyClick(afterBacktab, Qt::Key_Escape);
                                   }});
    run(script);
    EXPECT_EQ(user.Ran(), 1u);
    EXPECT_EQ(afterTab, control(1));
    ASSERT_NE(afterBacktab, nullptr);
    // Shift+Tab may land on the date control or on a widget inside it, so either counts.
    EXPECT_TRUE(afterBacktab == date || date->isAncestorOf(afterBacktab));
    EXPECT_EQ(output(), QStringList{"cancelled"});
}

} // namespace
