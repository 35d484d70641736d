// The SQLEVENT unit on a throwaway PostgreSQL server: listeners started by
// scripts receive notifications sent from another session while the script
// runs.
#include "script/host/hostfixture.h"

#include "script/host/lib_sqlevent.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

using namespace tamsel;
using namespace tamsel::test;

namespace {

// The reactions of the listeners, stored as the script HANDLERS.
const char* const kHandlers = R"(uses LOG, SQL, SQLEVENT;
procedure OnStart; begin WriteLog(SQLEventGetProp(SQLEventFind('FIRST'), 'SCRIPTNAME') + ' started'); end;
procedure OnStop; begin WriteLog('stopped'); end;
procedure OnTimeOut; begin WriteLog('timeout'); end;
procedure OnError; begin WriteLog('error: ' + GetErText); end;
procedure FreeMyself;
begin
  SQLEventFree(SQLEventFind('SELF'));
  WriteLog('freed myself ' + IntToStr(SQLEventFind('SELF')));
end;
procedure Recompile;
begin
  try
    SQLEventSetProp(SQLEventFind('SELF'), 'SCRIPTNAME', 'OTHER');
  except
    WriteLog(GetLastErrorParam);
  end;
end;
procedure WriteRow;
begin
  StartTransaction(0);
  ExecSQL('insert into EVT (N) values (1)', 0);
  WriteLog('row written');
end;
begin
end.)";

// A listener's set-up in script text: name, channels, reactions.
QString Listener(const QString& var, const QString& name, const QString& channels, const QString& extra = {}) {
    return QStringLiteral(R"(  %1 := SQLEventCreate(0, '%2');
  SQLEventSetProp(%1, 'RUNPROGRAM', False);
  SQLEventSetProp(%1, 'SCRIPTNAME', 'HANDLERS');
  SQLEventSetProp(%1, 'OBJECTNAMES', '%3');
%4)")
        .arg(var, name, channels, extra);
}

class SqlEventTest : public ::testing::Test, public HostFixture {
protected:
    void SetUp() override {
        ASSERT_TRUE(setUpHost(HostDb::PostgreSQL));
        host::LastSqlEvent.clear();
        host::LastSqlEventInfo.clear();
        storeScript("HANDLERS", kHandlers);
        // Another session of the same database sends the notifications.
        sender = QSqlDatabase::cloneDatabase(database(), "sqlevent_sender");
        sender.setUserName(PgServer::instance().superUser());
        sender.setPassword(PgServer::instance().superPassword());
        ASSERT_TRUE(sender.open()) << sender.lastError().text().toStdString();
    }
    void TearDown() override {
        tearDownHost();
        sender.close();
        sender = QSqlDatabase();
        QSqlDatabase::removeDatabase("sqlevent_sender");
    }
    void notify(const QString& channel, const QString& payload) {
        QSqlQuery q(sender);
        ASSERT_TRUE(q.prepare("select pg_notify(?, ?)"));
        q.addBindValue(channel);
        q.addBindValue(payload);
        ASSERT_TRUE(q.exec()) << q.lastError().text().toStdString();
    }
    // Lines the listeners and the script wrote, without the host's own.
    QStringList lines() const { return output(); }
    // Acts once, as soon as every named listener listens: a notification
    // sent before a listener listens never reaches it, however long the
    // script takes to start it.
    void whenListening(const QStringList& names, std::function<void()> act) {
        QTimer* waiter = waiters.emplace_back(std::make_unique<QTimer>()).get();
        QObject::connect(waiter, &QTimer::timeout, [waiter, names, act] {
            for (const QString& name : names) {
                const int handle = host::SQLEventFind(name);
                if (handle < 0) return;
                auto* l = dynamic_cast<host::TMxEvent*>(data::DataMd().EventListeners[handle].Object.get());
                if (!l || !l->Started()) return;
            }
            waiter->stop();
            act();
        });
        waiter->start(10);
    }

    QSqlDatabase sender;
    std::vector<std::unique_ptr<QTimer>> waiters;
};

} // namespace

TEST_F(SqlEventTest, NotificationsReachEveryStartedListenerOfTheirChannelWhileTheScriptRuns) {
    // A notification every 50 ms while the script runs, numbered from 1.
    int sent = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] { notify("orders", QString::number(++sent)); });
    ticker.start(50);
    run(QStringLiteral(R"(uses SQLEVENT, LOG;
var a, b, i, seen: integer; deadline: double;
begin
  deadline := Now + 20 / 86400;
%1%2  SQLEventSetProp(b, 'ONSTOPPROC', 'OnStop');
  SQLEventDoMethod(a, 'START');
  SQLEventDoMethod(b, 'start');
  WriteLog(VToStr(SQLEventGetProp(a, 'STARTED')) + ' ' + SQLEventGetProp(b, 'OBJECTTYPE') + ' ' + IntToStr(b));
  i := 0;
  while (VToStr(SQLEventGetProp(a, 'LASTEVENTINFO')) = '') and (Now < deadline) do i := i + 1;
  SQLEventDoMethod(a, 'STOP');
  seen := VToInt(SQLEventGetProp(a, 'LASTEVENTINFO'));
  while (VToInt(SQLEventGetProp(b, 'LASTEVENTINFO')) < seen + 3) and (Now < deadline) do i := i + 1;
  if VToInt(SQLEventGetProp(a, 'LASTEVENTINFO')) = seen then WriteLog('a stopped: nothing more');
  if VToInt(SQLEventGetProp(b, 'LASTEVENTINFO')) >= seen + 3 then WriteLog('b goes on');
  WriteLog(SQLEventGetProp(a, 'LASTEVENT') + ' ' + SQLEventGetProp(b, 'LASTEVENT') + ' ' + SQLEventGetLastEvent + ' ' +
           VToStr(SQLEventGetProp(a, 'STARTED')));
  SQLEventFree(b);
  WriteLog(IntToStr(SQLEventFind('_1')));
end.)")
            .arg(Listener("a", "first", "other; orders", "  SQLEventSetProp(a, 'ONSTARTPROC', 'OnStart');\n"),
                 Listener("b", "", "orders")));
    ticker.stop();
    EXPECT_EQ(lines(), (QStringList{"HANDLERS started", "true ALERT 1", "a stopped: nothing more", "b goes on",
                                    "orders orders orders false", "stopped", "-1"}));
    EXPECT_EQ(dm->Engine()->LastErrorCode(), 0);
    EXPECT_GT(sent, 0);
}

TEST_F(SqlEventTest, StoredScriptReactionsWaitForNoRunAndOtherwiseAreRefused) {
    // Each run by name clears the message window, so the stored scripts leave rows.
    exec("create table RUNS (N integer)");
    storeScript("JOB", "uses SQL; begin ExecSQL('insert into RUNS (N) values (1)', 0); end.");
    storeScript("JOB2", "uses SQL; begin ExecSQL('insert into RUNS (N) values (2)', 0); end.");
    whenListening({"talks", "silent"}, [&] { notify("jobs", "1"); });
    // While the script runs, the event cannot start another run: the
    // talking listener says so once, the silent one drops it.
    run(QStringLiteral(R"(uses SQLEVENT, LOG;
var a, b, i: integer; deadline: double;
begin
  deadline := Now + 20 / 86400;
  a := SQLEventCreate(0, 'talks');
  SQLEventSetProp(a, 'OBJECTNAMES', 'jobs');
  SQLEventSetProp(a, 'ONEVENTPROC', 'JOB');
  SQLEventSetProp(a, 'ERRORTALK', True);
  SQLEventSetProp(a, 'RUNERRORTEXT', 'busy now');
  SQLEventDoMethod(a, 'START');
  b := SQLEventCreate(0, 'silent');
  SQLEventSetProp(b, 'OBJECTNAMES', 'jobs');
  SQLEventSetProp(b, 'ONEVENTPROC', 'job2');
  SQLEventDoMethod(b, 'START');
  while (SQLEventGetLastEvent = '') and (Now < deadline) do i := i + 1;
  WriteLog('main done');
end.)"));
    EXPECT_EQ(lines(), QStringList{"main done"});
    EXPECT_EQ(boxTexts(), QStringList{"busy now"});

    EXPECT_EQ(value("select count(*) from RUNS").toInt(), 0);

    // With no run under way each listener runs its stored script.
    notify("jobs", "2");
    QElapsedTimer clock;
    clock.start();
    while (value("select count(*) from RUNS").toInt() < 2 && clock.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_EQ(value("select sum(N) from RUNS").toInt(), 3);
}

TEST_F(SqlEventTest, TimeOutCountsFromTheStartAndAgainFromEachEvent) {
    // TIMEOUT is 4 s; an event is sent a second after the listener listens.
    // The script notes when the event came (a busy machine may deliver it
    // late) and checks the rule against that moment: a time-out 4 s after
    // the start only if the event came later than that, none in the 3.5 s
    // after the event, and one before 6 s after it.
    whenListening({"timed"}, [&] { QTimer::singleShot(1000, [&] { notify("ticks", "x"); }); });
    run(QStringLiteral(R"(uses SQLEVENT, LOG;
var a, i: integer; t, came, deadline: double;
begin
  t := Now;
  deadline := t + 60 / 86400;
%1  SQLEventDoMethod(a, 'START');
  while (VToStr(SQLEventGetProp(a, 'LASTEVENT')) = '') and (Now < deadline) do i := i + 1;
  came := Now;
  if came < t + 4 / 86400 then WriteLog('event') else WriteLog('late event');
  while Now < came + 3.5 / 86400 do i := i + 1;
  WriteLog('3.5 s after it');
  while Now < came + 6 / 86400 do i := i + 1;
  WriteLog(SQLEventGetProp(a, 'LASTEVENT'));
end.)")
            .arg(Listener("a", "timed", "ticks",
                          "  SQLEventSetProp(a, 'TIMEOUT', 4);\n  SQLEventSetProp(a, 'ONTIMEOUTPROC', 'OnTimeOut');\n")));
    const QStringList seen = lines();
    if (!seen.isEmpty() && seen.first() == "timeout")
        EXPECT_EQ(seen, (QStringList{"timeout", "late event", "3.5 s after it", "timeout", "ticks"}));
    else
        EXPECT_EQ(seen, (QStringList{"event", "3.5 s after it", "timeout", "ticks"}));
}

TEST_F(SqlEventTest, AListenerFreedInItsOwnReactionStopsAndGoesAfterwards) {
    whenListening({"self"}, [&] { notify("bye", "now"); });
    run(QStringLiteral(R"(uses SQLEVENT, LOG;
var a, i: integer; deadline: double;
begin
  deadline := Now + 20 / 86400;
%1  SQLEventSetProp(a, 'ONEVENTPROC', 'FreeMyself');
  SQLEventSetProp(a, 'ONSTOPPROC', 'OnStop');
  SQLEventSetProp(a, 'ONSTARTPROC', 'Recompile');
  SQLEventDoMethod(a, 'START');
  i := 0;
  while (SQLEventFind('SELF') >= 0) and (Now < deadline) do i := i + 1;
  WriteLog('main goes on');
  i := 0;
  while i < 1000 do i := i + 1;
end.)")
            .arg(Listener("a", "self", "bye")));
    // Its own script cannot be replaced while one of its procedures runs.
    EXPECT_EQ(lines(), (QStringList{"SCRIPTNAME нельзя изменить, пока выполняется реакция прослушивателя",
                                    "freed myself -1", "stopped", "main goes on"}));
    EXPECT_EQ(dm->Engine()->LastErrorCode(), 0);
    EXPECT_EQ(host::LastSqlEventInfo, "now");
}

TEST_F(SqlEventTest, AReactionNeverCommitsTheScriptsTransaction) {
    exec("create table EVT (N integer)");
    whenListening({"rows"}, [&] { notify("rows", ""); });
    run(QStringLiteral(R"(uses SQLEVENT, SQL, LOG;
var a, i: integer; deadline: double;
begin
  deadline := Now + 20 / 86400;
%1  SQLEventSetProp(a, 'ONEVENTPROC', 'WriteRow');
  SQLEventDoMethod(a, 'START');
  i := 0;
  while (SQLEventGetLastEvent = '') and (Now < deadline) do i := i + 1;
  Rollback(0);
  WriteLog('rolled back');
end.)")
            .arg(Listener("a", "rows", "rows")));
    EXPECT_EQ(lines(), (QStringList{"row written", "rolled back"}));
    EXPECT_EQ(value("select count(*) from EVT").toInt(), 0);
}

// A channel that cannot be heard fails the start with the reason: a name
// longer than the server's identifiers, which it would cut and listen to
// under the shorter name. A name of any other characters is the channel's
// own ("a.b", quotes and all).
TEST_F(SqlEventTest, RefusedChannelsAndALostConnectionRunTheErrorReaction) {
    const int pid = value("select pg_backend_pid()").toInt();
    whenListening({"dotted"}, [&] { notify("a.b", "dot"); });
    whenListening({"lost"}, [&] {
        QSqlQuery q(sender);
        q.exec(QStringLiteral("select pg_terminate_backend(%1)").arg(pid));
    });
    const QString tooLong = QString(32, QChar(0x0436)); // 64 bytes; 63 fit
    run(QStringLiteral(R"(uses SQLEVENT, LOG;
var a, b, d, i: integer; deadline: double;
begin
  deadline := Now + 20 / 86400;
%1  SQLEventSetProp(a, 'ONERRORPROC', 'OnError');
  SQLEventDoMethod(a, 'START');
  WriteLog('refused: ' + VToStr(SQLEventGetProp(a, 'STARTED')));
%3  SQLEventDoMethod(d, 'START');
  while (VToStr(SQLEventGetProp(d, 'LASTEVENTINFO')) = '') and (Now < deadline) do i := i + 1;
  WriteLog(SQLEventGetProp(d, 'LASTEVENT') + ' ' + SQLEventGetProp(d, 'LASTEVENTINFO'));
%2  SQLEventSetProp(b, 'ONERRORPROC', 'OnError');
  SQLEventSetProp(b, 'ONSTOPPROC', 'OnStop');
  SQLEventDoMethod(b, 'START');
  i := 0;
  while (VToStr(SQLEventGetProp(b, 'STARTED')) = 'true') and (Now < deadline) do i := i + 1;
  WriteLog('lost: ' + VToStr(SQLEventGetProp(b, 'STARTED')));
end.)")
            .arg(Listener("a", "bad", "orders;" + tooLong), Listener("b", "lost", "orders"),
                 Listener("d", "dotted", "a.b")));
    const QStringList out = lines();
    ASSERT_EQ(out.size(), 5) << out.join("|").toStdString();
    EXPECT_TRUE(out[0].startsWith("error: Канал \"" + tooLong + "\" нельзя прослушивать: имя длиннее 63 байт"))
        << out[0].toStdString();
    EXPECT_EQ(out[1], "refused: false");
    EXPECT_EQ(out[2], "a.b dot");
    EXPECT_EQ(out[3], "error: Соединение прослушивателя событий потеряно");
    EXPECT_EQ(out[4], "lost: false");
}

// The channel's name is part of the statement that listens: a session whose
// client encoding is not UTF-8 would listen to another name (the bytes of
// "ソ" read in SJIS are two other characters), so such a name is refused
// there, and listened to once the session is UTF-8 again.
TEST_F(SqlEventTest, ChannelNamesOutsideAsciiWaitForAUtf8Session) {
    run(QStringLiteral(R"(uses SQLEVENT, SQL, LOG;
var a: integer;
begin
%1  SQLEventSetProp(a, 'ONERRORPROC', 'OnError');
  ExecSQL('set client_encoding = ''SJIS''', 0);
  SQLEventDoMethod(a, 'START');
  WriteLog('SJIS: ' + VToStr(SQLEventGetProp(a, 'STARTED')));
  ExecSQL('set client_encoding = ''UTF8''', 0);
  SQLEventDoMethod(a, 'START');
  WriteLog('UTF8: ' + VToStr(SQLEventGetProp(a, 'STARTED')));
  SQLEventDoMethod(a, 'STOP');
end.)")
            .arg(Listener("a", "orders", QStringLiteral("ソ"))));
    const QStringList out = lines();
    ASSERT_EQ(out.size(), 3) << out.join("|").toStdString();
    EXPECT_TRUE(out[0].startsWith(QStringLiteral("error: Канал \"ソ\" нельзя прослушивать: ")) &&
                out[0].contains("client_encoding = SJIS"))
        << out[0].toStdString();
    EXPECT_EQ(out[1], "SJIS: false");
    EXPECT_EQ(out[2], "UTF8: true");
}

// Channels named outside ASCII are heard, with their payloads, whether
// another session notifies them or the script's own connection does (a
// notification that comes while a statement of the session runs).
TEST_F(SqlEventTest, ChannelsNamedOutsideAsciiAreHeard) {
    whenListening({"cyrillic", "kana"}, [&] { notify(QStringLiteral("канал"), QStringLiteral("жук")); });
    run(QStringLiteral(R"(uses SQLEVENT, SQL, LOG;
var a, b, i: integer; deadline: double;
begin
  deadline := Now + 20 / 86400;
%1%2  SQLEventDoMethod(a, 'START');
  SQLEventDoMethod(b, 'START');
  while (VToStr(SQLEventGetProp(a, 'LASTEVENTINFO')) = '') and (Now < deadline) do i := i + 1;
  WriteLog(SQLEventGetProp(a, 'LASTEVENT') + ' ' + SQLEventGetProp(a, 'LASTEVENTINFO'));
  ExecSQL('select pg_notify(''ソ'', ''из сценария'')', 0);
  while (VToStr(SQLEventGetProp(b, 'LASTEVENTINFO')) = '') and (Now < deadline) do i := i + 1;
  WriteLog(SQLEventGetProp(b, 'LASTEVENT') + ' ' + SQLEventGetProp(b, 'LASTEVENTINFO'));
  WriteLog(SQLEventGetLastEvent + ' ' + SQLEventGetLastEventInfo);
end.)")
            .arg(Listener("a", "cyrillic", QStringLiteral("канал")), Listener("b", "kana", QStringLiteral("ソ"))));
    EXPECT_EQ(lines(), (QStringList{QStringLiteral("канал жук"), QStringLiteral("ソ из сценария"),
                                    QStringLiteral("ソ из сценария")}));
    EXPECT_EQ(dm->Engine()->LastErrorCode(), 0);
}

// While the script's session is in another encoding than UTF-8, a payload
// outside ASCII, or a channel name outside ASCII, comes in that encoding:
// such a notification is not read by another encoding but reaches the
// listeners it may be for as an error with the reason, and they go on
// hearing what can be read. The session's encoding is set before the third
// listener starts, which is when the notifications are sent.
TEST_F(SqlEventTest, NotificationsThatCannotBeReadRunTheErrorReaction) {
    for (const char* encoding : {"WIN1251", "SJIS"}) {
        SCOPED_TRACE(encoding);
        log.Lines.clear();
        host::LastSqlEventInfo.clear();
        whenListening({"plain", "named", "go"}, [&] {
            notify("orders", QStringLiteral("жук"));
            notify(QStringLiteral("канал"), "x");
            notify("orders", "ascii");
        });
        run(QStringLiteral(R"(uses SQLEVENT, SQL, LOG;
var a, b, c, i: integer; deadline: double;
begin
  deadline := Now + 20 / 86400;
%1  SQLEventSetProp(a, 'ONERRORPROC', 'OnError');
%2  SQLEventSetProp(b, 'ONERRORPROC', 'OnError');
%3  SQLEventDoMethod(a, 'START');
  SQLEventDoMethod(b, 'START');
  ExecSQL('set client_encoding = ''%4''', 0);
  SQLEventDoMethod(c, 'START');
  while (VToStr(SQLEventGetProp(a, 'LASTEVENTINFO')) = '') and (Now < deadline) do i := i + 1;
  WriteLog(SQLEventGetProp(a, 'LASTEVENT') + ' ' + SQLEventGetProp(a, 'LASTEVENTINFO') + ' ' +
           VToStr(SQLEventGetProp(a, 'STARTED')) + ' ' + VToStr(SQLEventGetProp(b, 'STARTED')));
  ExecSQL('set client_encoding = ''UTF8''', 0);
  SQLEventFree(a);
  SQLEventFree(b);
  SQLEventFree(c);
end.)")
                .arg(Listener("a", "plain", "orders"), Listener("b", "named", QStringLiteral("канал")),
                     Listener("c", "go", "go"), QLatin1String(encoding)));
        const QStringList out = lines();
        ASSERT_EQ(out.size(), 3) << out.join("|").toStdString();
        const QString reason = QStringLiteral("client_encoding = %1").arg(encoding);
        EXPECT_TRUE(out[0].startsWith(QStringLiteral("error: Уведомление канала \"orders\" не принято: ")) &&
                    out[0].contains(reason))
            << out[0].toStdString();
        EXPECT_TRUE(out[1].startsWith(QStringLiteral("error: Уведомление канала с именем вне ASCII не принято: ")) &&
                    out[1].contains(reason))
            << out[1].toStdString();
        EXPECT_EQ(out[2], "orders ascii true true");
        EXPECT_EQ(host::LastSqlEventInfo, "ascii");
        EXPECT_EQ(dm->Engine()->LastErrorCode(), 0);
    }
}

TEST_F(SqlEventTest, LogoutWithAStartedListener) {
    run(QStringLiteral(R"(uses SQLEVENT, LOG;
var a: integer;
begin
%1  SQLEventSetProp(a, 'ONSTOPPROC', 'OnStop');
  SQLEventDoMethod(a, 'START');
end.)")
            .arg(Listener("a", "stays", "orders")));
    ASSERT_EQ(dm->Engine()->LastErrorCode(), 0);
    log.Lines.clear();
    // The logout's order: connection 0 goes first, then every script object.
    data::FreeConnection(0);
    md->FreeAllObjects();
    EXPECT_EQ(log.Lines, QStringList{"stopped"});
    EXPECT_EQ(host::SQLEventFind("STAYS"), -1);
    // Nothing is left that would still watch the freed connection.
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 1300)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_EQ(log.Lines, QStringList{"stopped"});
}

TEST_F(SqlEventTest, CreationPropertiesAndHandlesAreChecked) {
    run(R"(uses SQLEVENT, LOG;
var a: integer;
procedure Report(what: string);
begin
  WriteLog(what + ': ' + GetLastErrorParam);
end;
begin
  try SQLEventCreate(5, 'x'); except Report('no connection'); end;
  WriteLog(IntToStr(SQLEventFind('x')));
  a := SQLEventCreate(0, ' first ');
  try SQLEventCreate(0, 'FIRST'); except Report('twice'); end;
  try SQLEventSetProp(a, 'started', True); except Report('read-only'); end;
  try SQLEventGetProp(a, ' foo '); except Report('unknown'); end;
  try SQLEventDoMethod(a, 'jump'); except Report('method'); end;
  try SQLEventGetProp(7, 'TIMEOUT'); except Report('free slot'); end;
  try SQLEventSetProp(-1, 'TIMEOUT', 1); except Report('outside'); end;
  try SQLEventSetProp(a, 'CONNECTIONID', 501); except Report('connection id'); end;
  SQLEventSetProp(a, 'OBJECTTYPE', 'pipe');
  WriteLog(SQLEventGetProp(a, 'OBJECTTYPE') + ' ' + VToStr(SQLEventGetProp(a, 'CONNECTIONID')) + ' ' +
           VToStr(SQLEventGetProp(a, 'RUNPROGRAM')) + ' ' + VToStr(SQLEventGetProp(a, 'KEEPCONNECTION')));
  SQLEventSetProp(a, 'OBJECTTYPE', 'queue');
  WriteLog(SQLEventGetProp(a, 'OBJECTTYPE') + ' ' + SQLEventGetProp(a, 'RUNERRORTEXT'));
  SQLEventFree(-1);
  SQLEventFree(9);
  WriteLog(Copy(SQLEventGetInfo(0), 1, 36));
end.)");
    EXPECT_EQ(output(),
              (QStringList{"no connection: Не верно указан номер соединения либо указано соединение неподходящего типа",
                           "-1", "twice: Имя объекта не уникально (FIRST)",
                           "read-only: Свойство STARTED является свойством только для чтения",
                           "unknown: Свойство FOO не найдено", "method: Метод JUMP не найден",
                           "free slot: invalid handle 7", "outside: invalid handle -1",
                           "connection id: Не верно указан номер соединения либо указано соединение неподходящего типа",
                           "PIPE 0 true false",
                           "ALERT Не возможно выполнить новый скрипт пока не завершится выполнение уже запущенного "
                           "скрипта",
                           "\"ПРОСЛУШИВАТЕЛЬ СООБЩЕНИЙ ORACLE\",--"}));
    EXPECT_EQ(dm->Engine()->LastErrorCode(), 0);
}
