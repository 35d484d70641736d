// The SYSTEM, LOG, DBLOG, SQL, DIALOGS and STRINGLIST libraries called from
// scripts run by the host.
#include "hostfixture.h"

#include <QLocale>

#include "data/languagesettings.h"
#include "data/messagebox.h"
#include "data/localsettings.h"
#include "data/loginstate.h"
#include "data/transaction.h"
#include "script/host/lib_stringlist.h"
#include "support/shownnumbers.h"

using namespace tamsel;
using namespace tamsel::test;

TEST_F(HostTest, SystemLibraryFunctions) {
    data::LoginState().UserName = "ann";
    data::LoginState().UserPassword = "pw";
    data::LoginState().DbUser = "dbu";
    data::LocalSettings().TempPath = "/tmp/x/";
    run(R"(uses LOG;
var v: variant; s: string;
begin
  WriteLog(Right('abcdef', 2) + ' ' + Right('ab', 5) + ' ' + Left('abc', 2));
  WriteLog(LTrim('  ab  ') + '|' + RTrim('  ab  ') + '|');
  WriteLog(StrTran('aAa', 'a', 'x', False) + ' ' + StrTran('aAa', 'a', 'x', True));
  WriteLog(ChrTran('abc', 'ac', 'xz') + ' ' + ReplaceMacroText('select #A, #AB', 'a', '1'));
  WriteLog(IntToStr(GetFromDate(45292.5, 1)) + ' ' + IntToStr(GetFromDate(45292.5, 2)) + ' ' +
           IntToStr(GetFromDate(45292.5, 0)) + ' ' + IntToStr(GetFromTime(45292.75, 7)) + ' ' +
           IntToStr(GetFromTime(45292.75, 2)));
  WriteLog(StrExt(1.5, 9, 15, 2) + ' ' + StrExt(1234.5, ffFixed, 15, 2) + ' ' + StrExt(1234.5, ffExponent, 5, 2) +
           ' ' + StrExt(1234.5, ffNumber, 15, 2));
  WriteLog('[' + Str(3.14159, 8, 2) + ']');
  WriteLog(IntToStr(Round(Frac(2.75) * 100)) + ' ' + IntToStr(Round(RoundV(2.5, 0))) + ' ' + IntToStr(Round(RoundV(3.5, 0))));
  WriteLog(VToStr(v) + '|' + VToStr(5) + ' ' + IntToStr(VToInt('12')) + ' ' + IntToStr(VToInt('x')) + ' ' +
           VToIntStr(9) + ' ' + Str(VToFloat('2.5'), 0, 1));
  WriteLog(FormatMaskText('!(999)000-0000;0;_', '5551234567'));
  WriteLog(IntToStr(GetLine('a' + Chr(10) + 'b' + Chr(10) + 'c', 3)) + ' ' + IntToStr(GetLine('abc', 99)));
  WriteLog(SYSUSER + ' ' + SYSUSERPASSWORD + ' ' + SYSDBUSER + ' ' + IntToStr(SYSUSERGROUPID) + ' ' + SYSUSERROLE);
  SETSYSLOGINID(42);
  WriteLog(IntToStr(SYSLOGINID) + ' ' + SYSTEMPPATH + ' ' + GetErText + '|');
  if (Random(10) >= 0) and (Random(10) < 10) and (Random(0) = 0) then WriteLog('random ok');
  Sleep(1);
  AppProcMessages;
  WriteLog(Str(StrToFloat('2.25'), 0, 2));
  try
    VToFloat('x');
  except
    WriteLog('caught ' + IntToStr(GetLastErrorCode));
  end;
end.)");
    // StrExt shows numbers in the system's number settings.
    const QString shown = test::ShownNumber("1.5 1234.50 1.2345E+03 ") + QLocale().toString(1234.5, 'f', 2);
    // GetFromTime(45292.75, 7) gives 18 because 0.75 of a day is 18 hours. RoundV rounds the
    // halves here to the even neighbour (2.5 to 2, 3.5 to 4). The unassigned variant shows as
    // empty, and VToInt('x') falls back to 0. The caught VToFloat error reports code 32777.
    EXPECT_EQ(output(), (QStringList{"ef ab ab", "ab  |  ab|", "xxx xAx", "xbz select 1, #AB", "2024 1 1 18 0",
                                      shown, "[    3.14]", "75 2 4", "|5 12 0 9 2.5",
                                      "(555)123-4567", "2 1", "ann pw dbu -1 USER", "42 /tmp/x/ |", "random ok", "2.25",
                                      "caught 32777"}));
    // The VToFloat error was caught inside the script, so no message box reached the UI.
    EXPECT_TRUE(ui.shown.empty());
    // With access level 1 the role reads ADMIN and the group id 1, where before they were USER and
    // -1.
    data::SetAccessLevel(1);
    run("uses LOG; begin WriteLog(SYSUSERROLE + ' ' + IntToStr(SYSUSERGROUPID)); end.");
    EXPECT_EQ(output(), QStringList{"ADMIN 1"});
    // The login state is shared by every test, so it is reset here to keep the names and level
    // from leaking into later tests.
    data::ResetLoginState();
}

// Numbers as texts in the system's number settings, in a locale that writes
// "1.5" and in one that writes "1,5": a text is read with the locale's
// decimal separator or with a point (never with group separators, never
// with a comma where the locale's separator is a point), amounts round as
// they are shown, VToStr writes a real as StrExt's general format does, and
// what VToStr, FloatToStr and StrExt write reads back.
TEST_F(HostTest, SystemNumberTextsFollowTheLocale) {
    // QLocale::setDefault changes the default locale for the whole process, so the current default
    // is kept and restored once the loop ends.
    const QLocale saved;
    struct Case {
        QLocale locale;
        QStringList expected;
    };
    // Each row of expected holds one output line per WriteLog of the script, in order. The C
    // locale refuses '1,500' and '1,5', while Russian reads the comma as its decimal separator.
    // Both refuse '1 000,5' because group separators are never accepted, and both read '1.5'.
    // StrExt rounds 2.675 to 2.68 and 1.005 to 1.01, as the digits are shown. RoundV of -0.4 and
    // -0.004 comes out with no minus sign.
    const Case cases[] = {
        {QLocale::c(),
         {"1,500 refused", "1 000,5 refused", "1.5 -> 1.5", "1,5 refused", " -2.5E1  -> -25", "1e+20 -> 1E20",
          "2.68 1.01 1E20 5E-13 1.2345E+0003", "0.000000000000 0.000000000000", "1.5 1.5 0.25 1E20",
          "VToFloat 1 000,5 refused", "1000000 0.3 0.0001 1E20 -2.5 12 -7 1234567890",
          "read back 2.5 2.5 2.5 2.5 2.5", "STRAßE 6 4"}},
        {QLocale(QLocale::Russian, QLocale::Russia),
         {"1,500 -> 1,5", "1 000,5 refused", "1.5 -> 1,5", "1,5 -> 1,5", " -2.5E1  -> -25", "1e+20 -> 1E20",
          "2,68 1,01 1E20 5E-13 1,2345E+0003", "0.000000000000 0.000000000000", "1,5 1,5 0,25 1E20",
          "VToFloat 1 000,5 refused", "1000000 0,3 0,0001 1E20 -2,5 12 -7 1234567890",
          "read back 2,5 2,5 2,5 2,5 2,5", "STRAßE 6 4"}},
    };
    for (const Case& c : cases) {
        // The same script runs once per locale. The only thing that changes between passes is the
        // default locale set here.
        QLocale::setDefault(c.locale);
        run(R"(uses LOG;
procedure TryNumber(s: string);
begin
  try
    WriteLog(s + ' -> ' + StrExt(StrToFloat(s), ffGeneral, 15, 0));
  except
    WriteLog(s + ' refused');
  end;
end;
var s: string;
begin
  TryNumber('1,500'); TryNumber('1 000,5'); TryNumber('1.5'); TryNumber('1,5'); TryNumber(' -2.5E1 '); TryNumber('1e+20');
  WriteLog(StrExt(2.675, ffFixed, 15, 2) + ' ' + StrExt(1.005, ffNumber, 15, 2) + ' ' + StrExt(1E20, ffGeneral, 15, 0) +
           ' ' + StrExt(5E-13, ffGeneral, 15, 0) + ' ' + StrExt(1234.5, ffExponent, 5, 18));
  WriteLog(FloatToStr(RoundV(-0.4, 0)) + ' ' + FloatToStr(RoundV(-0.004, 2)));
  WriteLog(VToStr(1.5) + ' ' + StrExt(StrToFloat(VToStr(1.5)), ffGeneral, 15, 0) + ' ' +
           StrExt(VToFloat(VToStr(0.25)), ffGeneral, 15, 0) + ' ' + VToStr(1E20));
  try
    VToFloat('1 000,5');
  except
    WriteLog('VToFloat 1 000,5 refused');
  end;
  WriteLog(VToStr(1000000.0) + ' ' + VToStr(0.1 + 0.2) + ' ' + VToStr(0.0001) + ' ' + VToStr(1E20) + ' ' +
           VToStr(-2.5) + ' ' + VToStr(12) + ' ' + VToStr(-7) + ' ' + VToStr(1234567890));
  WriteLog('read back ' + StrExt(StrToFloat(FloatToStr(2.5)), ffGeneral, 15, 0) + ' ' +
           StrExt(VToFloat(FloatToStr(2.5)), ffGeneral, 15, 0) + ' ' +
           StrExt(StrToFloat(VToStr(2.5)), ffGeneral, 15, 0) + ' ' +
           StrExt(StrToFloat(StrExt(2.5, ffFixed, 15, 3)), ffGeneral, 15, 0) + ' ' +
           StrExt(StrToFloat(Str(2.5, 0, 1)), ffGeneral, 15, 0));
  s := Uppercase('straße');
  WriteLog(s + ' ' + IntToStr(Length(s)) + ' ' + IntToStr(Pos('A', s)));
end.)");
        // The locale's name is streamed into the failure message so that a mismatch says which
        // case broke.
        EXPECT_EQ(output(), c.expected) << c.locale.name().toStdString();
    }
    QLocale::setDefault(saved);
}

TEST_F(HostTest, LogLibraryDrivesTheMessageWindow) {
    // WriteLogTrace writes only after SetWriteLogTrace(True), so 'not shown' is missing from the
    // output. ShowLog leaves the window both shown and locked, and LOGSIZE sets its width and
    // height.
    run(R"(uses LOG;
begin
  WriteLog('one');
  WriteLogTrace('not shown');
  SetWriteLogTrace(True);
  WriteLogTrace('traced');
  ClearLogFile;
  ShowLog;
  LOGSIZE(300, 200);
end.)");
    EXPECT_EQ(output(), (QStringList{"one", "traced"}));
    EXPECT_TRUE(log.Shown && log.Locked);
    EXPECT_EQ(log.Width, 300);
    EXPECT_EQ(log.Height, 200);

    // Inside a traced run SetWriteLogTrace changes nothing.
    host::TracedRun = 1;
    // Tracing is switched on from the host side first. The script's SetWriteLogTrace(False) then
    // has something to try to undo.
    host::SetWriteLogTrace(1);
    // The source is loaded and run through the engine directly instead of the run helper.
    // ScriptRunState is set by hand around ExecuteMain so that the host treats the call as a
    // running script.
    dm->Engine()->LoadSource("uses LOG; begin SetWriteLogTrace(False); WriteLogTrace('kept'); end.");
    host::ScriptRunState = 1;
    dm->Engine()->ExecuteMain();
    host::ScriptRunState = 0;
    EXPECT_EQ(log.Lines.last(), "kept");
    host::TracedRun = 0;

    // The lines are emptied first so that the indices checked below count only from the next run.
    log.Lines.clear();
    // ClearLog drops the earlier 'x', so 'after clear' becomes the first line. After
    // LOGSIZESCREEN(0) the window also receives an error report for module MAIN, which the second
    // check expects.
    run("uses LOG; begin WriteLog('x'); HideLog; ClearLog; WriteLog('after clear'); LOGSIZESCREEN(0); end.");
    EXPECT_FALSE(log.Shown);
    ASSERT_GE(log.Lines.size(), 2);
    EXPECT_EQ(log.Lines[0], "after clear");
    EXPECT_TRUE(log.Lines[1].startsWith("Ошибка в модуле: MAIN(")) << log.Lines[1].toStdString();
}

TEST_F(HostTest, DialogsLibraryShowsBoxesAndAnswers) {
    // The language settings are reset and marked loaded before the run, and reset again at the end
    // so later tests start from the same state.
    data::ResetLanguageSettings();
    data::SetLanguageLoaded(true);
    // The queued answers are handed out one per box, in order. ShowOk and ShowError take mrOk,
    // ShowYesNo returns mrNo (logged as '7 7'), and MessageBox returns mrRetry (logged as 4).
    ui.answers = {data::mrOk, data::mrOk, data::mrNo, data::mrRetry};
    run(R"(uses DIALOGS, LOG;
var r: TModalResult;
begin
  ShowOk('info');
  ShowError('bad');
  r := ShowYesNo('sure?');
  WriteLog(IntToStr(r) + ' ' + IntToStr(mrNo));
  r := MessageBox('retry?', msWarning, btRetry, btCancel, btRetry, btCancel, btNone);
  WriteLog(IntToStr(r));
end.)");
    EXPECT_EQ(output(), (QStringList{"7 7", "4"}));
    ASSERT_EQ(ui.shown.size(), 4u);
    EXPECT_EQ(boxTexts(), (QStringList{"info", "bad", "sure?", "retry?"}));
    // The style and the default button that the script passed to MessageBox arrive unchanged in
    // the fourth box's request.
    EXPECT_EQ(ui.shown[3].request.style, data::msWarning);
    EXPECT_EQ(ui.shown[3].request.defaultButton, data::btRetry);
    data::ResetLanguageSettings();
}

TEST_F(HostTest, StringListLibrary) {
    // List names are trimmed and compared without case, so ' mylist ' gets handle 0 and 'MyList'
    // is refused with -1. '_x' is refused too. An empty name becomes '_1', after its handle 1.
    // Sorting and lookups ignore case until SListSetCaseSensitive, so 'Q' is found at 1 and
    // afterwards not at all. SListSetValue with an empty value deletes the entry, taking the count
    // from 4 to 3. SListGetText of 'x' and 'y' is 6 characters long, so each line ends in CR LF. A
    // freed handle, 600 and -1 all make SListFree return False.
    run(R"(uses STRINGLIST, LOG;
var a, b, c: integer;
begin
  a := SListCreate(' mylist ', False);
  WriteLog(IntToStr(a) + ' ' + IntToStr(SListCreate('MyList', True)) + ' ' + IntToStr(SListFindByName('mylist')) +
           ' ' + IntToStr(SListCreate('_x', False)));
  b := SListCreate('', True);
  WriteLog(IntToStr(SListFindByName('_1')));
  if SListIsNameUnique('other') and not SListIsNameUnique('MYLIST') then WriteLog('unique ok');
  SListAdd(a, 'b=2'); SListAdd(a, 'a=1'); SListAdd(a, 'c d');
  WriteLog(SListGetCommaText(a));
  SListSetSorted(a, True);
  WriteLog(SListGetCommaText(a) + ' ' + IntToStr(SListFind(a, 'B=2')));
  WriteLog(SListGetValue(a, 'b') + SListGetName(a, 0));
  SListSetValue(a, 'z', '9');
  WriteLog(IntToStr(SListIndexOfName(a, 'Z')) + ' ' + IntToStr(SListGetCount(a)));
  SListSetValue(a, 'z', '');
  WriteLog(IntToStr(SListGetCount(a)));
  SListSetSorted(a, False);
  SListInsert(a, 0, 'first');
  SListExchange(a, 0, 1);
  WriteLog(SListGetString(a, 1));
  SListDelete(a, 1);
  SListSetString(a, 0, 'a=0');
  SListSetDelimiter(a, ';');
  SListSetQuoteChar(a, '''');
  WriteLog(SListGetDelimitedText(a) + ' ' + SListGetDelimiter(a) + SListGetQuoteChar(a));
  SListSetDelimitedText(a, 'u;v');
  WriteLog(SListGetString(a, 1));
  SListSetText(a, 'x' + Chr(13) + Chr(10) + 'y');
  WriteLog(IntToStr(SListGetCount(a)) + SListGetString(a, 1) + IntToStr(Length(SListGetText(a))));
  SListSetCommaText(a, 'q,p');
  SListSort(a);
  WriteLog(IntToStr(SListIndexOf(a, 'Q')));
  SListSetCaseSensitive(a, True);
  if SListGetCaseSensitive(a) and not SListGetSorted(a) then WriteLog(IntToStr(SListIndexOf(a, 'Q')));
  SListClear(a);
  WriteLog(IntToStr(SListGetCount(a)));
  if SListFree(b) then WriteLog('freed');
  if not SListFree(b) and not SListFree(600) and not SListFree(-1) then WriteLog('dead');
  try
    SListGetString(a, 5);
  except
    WriteLog('caught ' + IntToStr(GetLastErrorCode));
  end;
  try
    SListGetCount(b);
  except
    WriteLog('dead handle ' + GetErText);
  end;
  c := SListCreate('endrun', True);
end.)");
    // An index past the end raises error 32777. The freed handle 1 raises 'invalid handle 1'.
    EXPECT_EQ(output(), (QStringList{"0 -1 0 -1", "1", "unique ok", "b=2,a=1,\"c d\"", "a=1,b=2,\"c d\" 1", "2a", "3 4",
                                      "3", "first", "a=0;b=2;'c d' ;'", "v", "2y6", "1", "-1", "0", "freed", "dead",
                                      "caught 32777", "dead handle invalid handle 1"}));
    // The list marked for deletion at the end of the run is gone; the others stay.
    EXPECT_EQ(host::SListFindByName("ENDRUN"), -1);
    EXPECT_EQ(host::SListFindByName("MYLIST"), 0);
}

TEST_P(HostDbTest, SqlLibraryStatementsAndTransactions) {
    exec("create table T_SQL (X integer)");
    // The insert of 1 commits on its own, 2 is rolled back and 3 is committed, so the sum is 4.
    // The second Commit and RollBack, with no transaction open, raise nothing, since only the bad
    // table's error is logged.
    run(R"(uses SQL, LOG;
begin
  ExecSQL('insert into T_SQL values (1)', 0);
  StartTransaction(0);
  ExecSQL('insert into T_SQL values (2)', 0);
  RollBack(0);
  StartTransaction(0);
  ExecSQL('insert into T_SQL values (3)', 0);
  Commit(0);
  Commit(0);
  RollBack(0);
  try
    ExecSQL('insert into NO_SUCH_TABLE values (1)', 0);
  except
    if GetErText <> '' then WriteLog('caught');
  end;
end.)");
    EXPECT_EQ(output(), QStringList{"caught"});
    EXPECT_EQ(value("select sum(X) from T_SQL").toInt(), 4);
    // The error caught inside the script still leaves its text in the host's LastErrorText.
    EXPECT_FALSE(host::LastErrorText.isEmpty());
}

// A run that fails leaves no transaction open for the next script to
// commit: it is rolled back and the message window says so.
TEST_P(HostDbTest, FailedRunRollsBackTheTransactionItLeftOpen) {
    exec("create table T_FAIL (X integer)");
    storeScript("Fails", R"(uses SQL;
begin
  StartTransaction(0);
  ExecSQL('insert into T_FAIL values (1)', 0);
  ExecSQL('insert into NO_SUCH_TABLE values (1)', 0);
end.)");
    storeScript("Next", R"(uses SQL;
begin
  ExecSQL('insert into T_FAIL values (2)', 0);
  Commit(0);
end.)");
    // The run fails with the transaction still open. The host rolls it back and writes the Russian
    // notice that the check below looks for.
    EXPECT_EQ(dm->RunScriptByName("Fails", true), host::TScriptDm::TRunResult::Failed);
    EXPECT_TRUE(log.Lines.contains("Транзакция соединения MAIN отменена: скрипт завершился с ошибкой"))
        << log.Lines.join('|').toStdString();
    // Both the driver's connection and the host's own InTransaction counter must be cleared.
    // Otherwise 'Next' would start inside the old transaction.
    EXPECT_FALSE(md->Connections[0].Connection->inTransaction());
    EXPECT_EQ(md->Connections[0].InTransaction, 0);
    EXPECT_EQ(dm->RunScriptByName("Next", true), host::TScriptDm::TRunResult::Succeeded);
    // The sum of 2 shows that 'Next' committed only its own row. The row 1 left by 'Fails' did not
    // ride along on its Commit.
    EXPECT_EQ(value("select sum(X) from T_FAIL").toInt(), 2);
    // A run that succeeds leaves its transaction to the script.
    run("uses SQL;\nbegin\n  StartTransaction(0);\n  ExecSQL('insert into T_FAIL values (4)', 0);\nend.");
    EXPECT_TRUE(md->Connections[0].Connection->inTransaction());
    // The transaction the succeeding script left open is rolled back here so that later tests find
    // the connection idle.
    data::RollbackTransaction(0);
}

TEST_P(HostDbTest, DbLogWritesRunRows) {
    data::LoginState().UserName = "ann";
    // The doubled quote in the description is stored as a single one, and WriteLog's 'work' ends
    // up in the row's LOG column.
    storeScript("Logged", "uses DBLOG, LOG;\nbegin\n  DBLogStart('it''s mine');\n  WriteLog('work');\n  DBLogStop;\nend.");
    // The script is stored as 'Logged' but run as 'logged'. The row records the name upper-cased
    // as LOGGED.
    dm->RunScriptByName("logged", true);
    EXPECT_TRUE(ui.shown.empty()) << boxTexts().join('|').toStdString();
    QSqlQuery q(database());
    ASSERT_TRUE(q.exec("select ID, NAMESCR, DESCR, USERRUN, COMPNAME, RUNSTART, RUNEND, LOG from MX_LOG"));
    ASSERT_TRUE(q.next());
    // The row's ID is the one the host keeps in RunLogId. RUNSTART and RUNEND are both filled
    // because DBLogStop ran.
    EXPECT_EQ(q.value(0).toInt(), host::RunLogId);
    EXPECT_EQ(q.value(1).toString(), "LOGGED");
    EXPECT_EQ(q.value(2).toString(), "it's mine");
    EXPECT_EQ(q.value(3).toString(), "ann");
    EXPECT_FALSE(q.value(4).toString().isEmpty());
    EXPECT_FALSE(q.value(5).isNull());
    EXPECT_FALSE(q.value(6).isNull());
    EXPECT_TRUE(q.value(7).toString().contains("work"));
    EXPECT_FALSE(q.next());

    // DBLogStop without DBLogStart in a run by name touches no row.
    storeScript("StopOnly", "uses DBLOG;\nbegin\n  DBLogStop;\nend.");
    // With no DBLogStart in this run there is no open row for DBLogStop to close. The table keeps
    // its single finished row.
    dm->RunScriptByName("StopOnly", true);
    EXPECT_EQ(value("select count(*) from MX_LOG where RUNEND is null").toInt(), 0);
    EXPECT_EQ(value("select count(*) from MX_LOG").toInt(), 1);
    data::ResetLoginState();
}

TEST_P(HostDbTest, DbLogLeavesTheScriptsTransactionAlone) {
    exec("create table T_TX (X integer)");
    storeScript("TX", R"(uses DBLOG, SQL;
begin
  StartTransaction(0);
  DBLogStart('tx');
  ExecSQL('insert into T_TX values (1)', 0);
  DBLogStop;
  RollBack(0);
end.)");
    // DBLogStart writes inside the script's open transaction. The script's RollBack therefore
    // removes the log row together with the insert, as the two counts show.
    dm->RunScriptByName("TX", true);
    EXPECT_TRUE(ui.shown.empty()) << boxTexts().join('|').toStdString();
    EXPECT_EQ(value("select count(*) from T_TX").toInt(), 0) << "the script's rollback undid its insert";
    EXPECT_EQ(value("select count(*) from MX_LOG").toInt(), 0) << "the log row went with the script's work";

    // Committed work keeps its log row; a log written with no transaction
    // open commits on its own.
    storeScript("TX2", R"(uses DBLOG, SQL;
begin
  StartTransaction(0);
  ExecSQL('insert into T_TX values (2)', 0);
  DBLogStart('tx2');
  Commit(0);
  DBLogStop;
end.)");
    // Here the Commit comes after DBLogStart, so the row survives. DBLogStop then runs with no
    // transaction open and commits its own update, which sets RUNEND and leaves the connection
    // idle.
    dm->RunScriptByName("TX2", true);
    EXPECT_TRUE(ui.shown.empty()) << boxTexts().join('|').toStdString();
    EXPECT_EQ(value("select count(*) from T_TX").toInt(), 1);
    EXPECT_EQ(value("select count(*) from MX_LOG where RUNEND is not null and DESCR = 'tx2'").toInt(), 1);
    EXPECT_FALSE(md->Connections[0].Connection->inTransaction());
}

TEST_F(HostTest, SqlCommitOnOneConnectionLeavesTheOtherOpen) {
    exec("create table T_TWO (X integer)");
    // The second connection points at the same database file and gets handle 1, so the count at
    // the end sees its committed row.
    const int second = data::CreateConnectionFromLines(3, "SECOND", "SECOND",
                                                       {QStringLiteral("ConnectionPath=") + dir.filePath("host.db")});
    ASSERT_EQ(second, 1);
    ASSERT_TRUE(data::ConnectDatabase(second, {}, {}));
    run(R"(uses SQL;
begin
  StartTransaction(0);
  StartTransaction(1);
  ExecSQL('insert into T_TWO values (1)', 1);
  Commit(1);
end.)");
    EXPECT_TRUE(ui.shown.empty()) << boxTexts().join('|').toStdString();
    // Commit(1) ends only connection 1's transaction, while connection 0's stays open until the
    // test rolls it back.
    EXPECT_TRUE(md->Connections[0].Connection->inTransaction());
    EXPECT_FALSE(md->Connections[1].Connection->inTransaction());
    data::RollbackTransaction(0);
    EXPECT_EQ(value("select count(*) from T_TWO").toInt(), 1);
}

// The run log writes in a transaction of its own; when the connection is
// lost while it writes, the roll-back that follows fails too. The user sees
// the error that broke the statement, not the roll-back's.
class DbLogLostConnection : public ::testing::Test, public HostFixture {
protected:
    // This fixture runs only against PostgreSQL, because the trigger below needs
    // pg_terminate_backend.
    void SetUp() override { ASSERT_TRUE(setUpHost(HostDb::PostgreSQL)); }
    void TearDown() override { tearDownHost(); }
};

TEST_F(DbLogLostConnection, TheFirstErrorIsTheOneReported) {
    // The insert of the log row ends the session under it.
    exec("create function mx_log_cut() returns trigger language plpgsql as "
         "$$ begin perform pg_terminate_backend(pg_backend_pid()); return new; end $$");
    // Every insert into MX_LOG now ends its own server session before the row is written.
    exec("create trigger mx_log_cut before insert on MX_LOG for each row execute function mx_log_cut()");
    storeScript("Logged", "uses DBLOG;\nbegin\n  DBLogStart('cut');\nend.");
    // DBLogStart's insert loses the connection and the roll-back that follows fails too. Exactly
    // one box is shown, and it carries the server's 'terminating connection' text rather than any
    // roll-back message.
    EXPECT_EQ(dm->RunScriptByName("logged", true), host::TScriptDm::TRunResult::Failed);
    ASSERT_EQ(ui.shown.size(), 1u) << boxTexts().join('|').toStdString();
    const QString text = ui.shown[0].request.text;
    EXPECT_TRUE(text.contains("terminating connection")) << text.toStdString();
    EXPECT_FALSE(text.contains("rolled its transaction back")) << text.toStdString();
    EXPECT_FALSE(text.contains("Rollback failed")) << text.toStdString();
}
