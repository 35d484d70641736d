// A script run by the script runner (scriptrun --local-ini) on an Oracle-layer
// connection to a PostgreSQL server whose own settings are not the
// defaults (its zone Tokyo, dates, intervals and bytes written in other
// styles, reals with fewer digits), the runner's zone as the machine has it
// and another: what the script writes through parameters, written-back
// fields, streams and macro texts comes back as it was, and the server
// holds the machine's local times.
#include "support/pgserver.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimeZone>
#include <gtest/gtest.h>
#include <memory>

using tamsel::test::PgServer;

namespace {

QString BuiltRunner() {
    return QDir(QCoreApplication::applicationDirPath())
        .filePath(QStringLiteral("tools/scriptrun/scriptrun"));
}

const char* const kScript = R"(uses SQLCONNECTION, SQLDATASET, STREAMWORK, SQL, LOG;
var c, q, q2, k, m, s, i: integer; dt: TDateTime; f, money: double; bytes: string;
function Two(n: integer): string;
begin
  Result := IntToStr(n);
  if n < 10 then Result := '0' + Result;
end;
function Stamp(x: TDateTime): string;
var y, mo, d, h, mi, sec, ms: Word;
begin
  DecodeDate(x, y, mo, d); DecodeTime(x, h, mi, sec, ms);
  Result := IntToStr(y) + '-' + Two(mo) + '-' + Two(d) + ' ' + Two(h) + ':' + Two(mi) + ':' + Two(sec) + '.' +
            IntToStr(ms);
end;
function Same(b: boolean): string;
begin
  if b then Result := 'same' else Result := 'CHANGED';
end;
begin
  c := CreateConnection(dtDOA, 'PG', 'PG');
  if not Connect(c, '%1', '%2') then WriteLog('connect failed');
  ExecSQL('create table T (ID integer primary key, TS timestamp(3), TZ timestamptz(3), D date, TM time(3), ' +
          'F float8, M money, B bytea, IV interval)', c);
  dt := EncodeDate(2024, 3, 5) + EncodeTime(23, 34, 56, 789);
  f := 0.1 + 0.2; money := 1234.56;
  bytes := '';
  for i := 0 to 255 do bytes := bytes + Chr(i);
  { the Oracle layer declares its variables from the values: the local time
    goes as text, the date-times as written fields }
  q := CREATESQL(c, oUniQuery, 'INS');
  SetSQLText(q, 'insert into T (ID, TZ, F, M, B, IV) values (1, :TZ, :F, :M, :B, :IV)');
  SetParamAs(q, 'TZ', Stamp(dt), vAsString);
  SetParamAs(q, 'F', f, vAsFloat); SetParamAs(q, 'M', money, vAsCurrency);
  SetParamAs(q, 'B', bytes, vAsBlob); SetParamAs(q, 'IV', '1 day 02:03:04.5', vAsString);
  Execute(q);
  SetSQLText(q, 'select * from T where ID = 1'); Open(q);
  WriteLog('TZ from text ' + Stamp(GetFieldAs(q, 'TZ', vAsDateTime)));
  Edit(q);
  SetFieldAs(q, 'TS', dt, vAsDateTime); SetFieldAs(q, 'D', dt, vAsDateTime); SetFieldAs(q, 'TM', dt, vAsDateTime);
  Post(q);
  Close(q); Open(q);
  WriteLog('TS ' + Stamp(GetFieldAs(q, 'TS', vAsDateTime)));
  WriteLog('TZ ' + Stamp(GetFieldAs(q, 'TZ', vAsDateTime)));
  WriteLog('D ' + Stamp(GetFieldAs(q, 'D', vAsDateTime)));
  WriteLog('F ' + Same(GetFieldAsFloat(q, 'F') = f));
  WriteLog('M ' + Same(GetFieldAsCurrency(q, 'M') = money));
  WriteLog('B ' + Same(GetFieldAsString(q, 'B') = bytes));
  WriteLog('IV ' + GetFieldAsString(q, 'IV'));

  { the bytes through a stream into a second row }
  s := StreamCreate('BYTES');
  StreamLoadField(s, q, 'B');
  q2 := CREATESQL(c, oUniQuery, 'INS2');
  SetSQLText(q2, 'insert into T (ID, B) values (2, :B)');
  StreamSaveToParam(s, q2, 'B');
  Execute(q2);

  { written back a day later, by the key }
  Edit(q);
  SetFieldAs(q, 'TS', dt + 1, vAsDateTime); SetFieldAs(q, 'TZ', dt + 1, vAsDateTime);
  SetFieldAs(q, 'D', dt + 1, vAsDateTime); SetFieldAs(q, 'TM', dt + 1, vAsDateTime);
  Post(q);

  { without a key: the row is found by its old values }
  ExecSQL('create table K as select TS, TZ, D, F from T where ID = 1', c);
  k := CREATESQL(c, oUniQuery, 'K');
  SetSQLText(k, 'select * from K'); Open(k);
  Edit(k); SetFieldAs(k, 'F', 2.5, vAsFloat); Post(k);
  WriteLog('K posted');

  m := CREATESQL(c, oUniQuery, 'MACRO');
  SetSQLText(m, 'select (extract(epoch from timestamptz #V) * 1000)::bigint as MS');
  SetMacroStr(m, 'V', Stamp(dt));
  Open(m);
  WriteLog('macro ' + GetFieldAsString(m, 'MS'));
  FreeSQL(q); FreeSQL(q2); FreeSQL(k); FreeSQL(m); StreamFree(s); FreeConnection(c);
end.
)";

// Creates or truncates the file, and answers false only when it cannot be opened. The config files
// and the script, which holds the server password, are left readable and writable by the owner
// alone.
bool WriteFile(const QString& path, const QByteArray& text) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly)) return false;
    f.write(text);
    f.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    return true;
}

} // namespace

TEST(PgServerSettingsScript, ValuesComeBackInEveryZone) {
    ASSERT_TRUE(QFile::exists(BuiltRunner())) << BuiltRunner().toStdString();
    // Each string is one server setting: zone Tokyo, the SQL date style with day before month,
    // SQL-standard intervals, escaped bytea output and fewer float digits. These make the server's
    // own text forms differ from the defaults the script's values must survive.
    const std::unique_ptr<PgServer> pg = PgServer::start(
        {"timezone='Asia/Tokyo'", "DateStyle='SQL, DMY'", "IntervalStyle='sql_standard'",
         "bytea_output='escape'", "extra_float_digits=0"});
    ASSERT_TRUE(pg->ok()) << pg->error().toStdString();
    // The empty zone leaves TZ as the machine has it; "Asia/Kolkata" sets it for the runner only.
    // Each pass creates its own database, because the script creates tables T and K and a second
    // run in the same database would find them already there.
    for (const char* zone : {"", "Asia/Kolkata"}) {
        SCOPED_TRACE(std::string("runner's zone ") + (*zone ? zone : "as it is"));
        const QString db =
            *zone ? QStringLiteral("script_other_zone") : QStringLiteral("script_own_zone");
        ASSERT_TRUE(pg->createDatabase(db)) << pg->error().toStdString();
        // The folder and every file written in it go away at the end of each pass, so the two
        // passes never share config files.
        QTemporaryDir dir;
        // The ini files form a chain: tamselW.ini names connect.ini, which names doa.ini. There
        // the [PG] section gives host:port/database, which the script's CreateConnection(dtDOA,
        // 'PG', 'PG') reads.
        ASSERT_TRUE(WriteFile(dir.filePath("tamselW.ini"),
                              "[Path]\nConnectFile=connect.ini\nTempPath=.\nLangFile=lang.ini\n"));
        ASSERT_TRUE(WriteFile(dir.filePath("lang.ini"), "[Main]\nTitle=Tamsel\n"));
        ASSERT_TRUE(WriteFile(dir.filePath("connect.ini"), "[Path]\nDOAConnectFile=doa.ini\n"));
        ASSERT_TRUE(
            WriteFile(dir.filePath("doa.ini"), QStringLiteral("[PG]\nLogonDatabase=%1:%2/%3\n")
                                                   .arg(pg->host())
                                                   .arg(pg->port())
                                                   .arg(db)
                                                   .toUtf8()));
        ASSERT_TRUE(WriteFile(
            dir.filePath("script.pas"),
            QString::fromUtf8(kScript).arg(pg->superUser(), pg->superPassword()).toUtf8()));

        QProcess runner;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The offscreen platform lets the runner start on a machine without a display.
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        if (*zone) env.insert(QStringLiteral("TZ"), QString::fromLatin1(zone));
        runner.setProcessEnvironment(env);
        runner.setWorkingDirectory(dir.path());
        runner.start(BuiltRunner(),
                     {"--local-ini", dir.filePath("tamselW.ini"), dir.filePath("script.pas")});
        // Waits up to 120 s. A runner still going after that ends this pass before its output is
        // read.
        ASSERT_TRUE(runner.waitForFinished(120000));
        const QString out = QString::fromUtf8(runner.readAllStandardOutput());
        const QString errors = QString::fromUtf8(runner.readAllStandardError());
        // On a failing exit code, both standard output and standard error are printed to show
        // where the script stopped.
        EXPECT_EQ(runner.exitCode(), 0) << out.toStdString() << errors.toStdString();

        // The script's date-time in the runner's zone, as a point in time.
        const QTimeZone runnerZone = *zone ? QTimeZone(zone) : QTimeZone::systemTimeZone();
        // The same wall-clock value the script encodes, fixed in the runner's zone, so its instant
        // can be compared with the server's epoch. In Asia/Kolkata (UTC+5:30) this is 18:04:56.789
        // UTC.
        const QDateTime dt(QDate(2024, 3, 5), QTime(23, 34, 56, 789), runnerZone);
        // Stamp does not pad milliseconds, so the date-only D reads back as midnight with ".0".
        // The TZ lines show the local time again, not Tokyo's. contains() lets the runner write
        // other lines around these, but these lines must come together and in this order.
        const QString expectedLines = QStringLiteral("TZ from text 2024-03-05 23:34:56.789\n"
                                                     "TS 2024-03-05 23:34:56.789\n"
                                                     "TZ 2024-03-05 23:34:56.789\n"
                                                     "D 2024-03-05 00:00:00.0\n"
                                                     "F same\nM same\nB same\n"
                                                     "IV 1 day 02:03:04.5\n"
                                                     "K posted\n"
                                                     "macro %1\n")
                                          .arg(dt.toMSecsSinceEpoch());
        // The whole output is printed on failure, so a CHANGED or a shifted time can be seen.
        EXPECT_TRUE(out.contains(expectedLines)) << out.toStdString();

        // What the server holds: the local times of the day after (its own
        // session writes dates in its DateStyle, hence to_char).
        QString held;
        // One row comes back as ts|tz epoch ms|d|tm|equal bytes. to_char gives fixed formats that
        // do not depend on the server's DateStyle. The last field compares the bytes of row 2,
        // written through the stream, with row 1's.
        ASSERT_TRUE(pg->psql(
            db,
            "select to_char(ts, 'YYYY-MM-DD HH24:MI:SS.MS') || '|' || "
            "(extract(epoch from tz) * 1000)::bigint || '|' || to_char(d, 'YYYY-MM-DD') || "
            "'|' || tm::text || '|' || ((select b from T where ID = 2) = b)::text "
            "from T where ID = 1",
            &held));
        // The script's last keyed Post on row 1 wrote dt + 1, so every value is the next day at
        // the same local time. The edit of K changes only the copy table. trimmed() drops psql's
        // trailing newline.
        EXPECT_EQ(held.trimmed().toStdString(),
                  QStringLiteral("2024-03-06 23:34:56.789|%1|2024-03-06|23:34:56.789|true")
                      .arg(dt.addDays(1).toMSecsSinceEpoch())
                      .toStdString());
    }
}
