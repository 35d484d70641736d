// Changes that scripts write back, on SQLite and PostgreSQL (through every
// kind of connection that reaches it, for columns of many types): a change
// another session made to the same field is refused, a field set to Null
// on a new row stores Null, and values come back as they were read (local
// clock readings the machine's zone skips or shows twice, far dates,
// fractions of a millisecond, integers and decimals beyond a double).
#include "writebackscripts.h"

#include "support/machinezone.h"
#include "support/pgserver.h"

#include <QDate>

using tamsel::test::kindName;
using tamsel::test::kKinds;
using tamsel::test::Lines;
using tamsel::test::MachineZone;
using tamsel::test::PgServer;
using tamsel::test::WriteBackKinds;
using tamsel::test::WriteBackScripts;

namespace {

class WriteBack : public WriteBackScripts, public ::testing::WithParamInterface<bool> {
protected:
    bool postgres() const { return GetParam(); }
    QString script(const QString& body) { return WriteBackScripts::script(postgres(), body); }
};

// The issue's case and its neighbours: a client dataset reads the rows,
// another session changes some of them, the script changes them too and
// applies. A change to the field the other session changed is refused (its
// Null included); a change to another field of the same row goes through
// and keeps the other session's change; reals read are matched as they
// are stored.
TEST_P(WriteBack, AChangeOfAnotherSessionIsNeverOverwritten) {
    auto r = run(script(QStringLiteral(R"(
  ExecSQL('create table CF (ID integer primary key, A varchar(10), B varchar(10), R real, D double precision)', c);
  ExecSQL('insert into CF values (1, ''a1'', ''b1'', 0.1, 0.3)', c);
  ExecSQL('insert into CF values (2, ''a2'', ''b2'', 0.1, 0.3)', c);
  ExecSQL('insert into CF values (3, null, ''b3'', 0.1, 0.3)', c);
  ExecSQL('insert into CF values (4, null, ''b4'', 0.1, 0.3)', c);
  ExecSQL('insert into CF values (5, ''a5'', ''b5'', 0.1, 0.3)', c);
  ExecSQL('insert into CF values (6, ''a6'', ''b6'', 0.1, 0.3)', c);
  q := CREATESQL(c, oSQLClientDataSet, 'Q');
  SetSQLText(q, 'select * from CF order by ID'); Open(q);
  ExecSQL('update CF set A = ''other'' where ID = 1', o);
  ExecSQL('update CF set B = ''other'' where ID = 2', o);
  ExecSQL('update CF set A = ''other'' where ID = 3', o);
  ExecSQL('update CF set A = null where ID = 5', o);
  Edit(q); SetField(q, 'A', 'script'); Post(q); Attempt('same field', q);
  Next(q); Edit(q); SetField(q, 'A', 'script'); Post(q); Attempt('other field', q);
  Next(q); Edit(q); SetField(q, 'A', 'script'); Post(q); Attempt('null read', q);
  Next(q); Edit(q); SetField(q, 'A', 'script'); Post(q); Attempt('null kept', q);
  Next(q); Edit(q); SetField(q, 'A', 'script'); Post(q); Attempt('set null', q);
  Next(q); Edit(q); SetField(q, 'R', 0.7); SetField(q, 'D', 1.1); Post(q); Attempt('reals', q);
  Show('select ID || '' '' || coalesce(A, ''-'') || '' '' || B || '' '' || cast(R * 10 as integer) || '' '' || ' +
       'cast(D * 10 as integer) as S from CF order by ID');
)")));
    ASSERT_EQ(r.compileCode, 0) << r.param.toStdString() << " " << r.text();
    EXPECT_EQ(r.code, 0) << r.param.toStdString();
    EXPECT_EQ(r.text(), Lines({"same field refused", "other field applied", "null read refused", "null kept applied",
                               "set null refused", "reals applied", "1 other b1 1 3", "2 script other 1 3",
                               "3 other b3 1 3", "4 script b4 1 3", "5 - b5 1 3", "6 a6 b6 7 11"}));
}

// A field set to Null on a new row stores Null; only the fields never set
// take the column's default (an edit of the new row before it is applied
// sets a field too).
TEST_P(WriteBack, AFieldSetToNullOnANewRowStoresNull) {
    auto r = run(script(QStringLiteral(R"(
  ExecSQL('create table ND (ID integer primary key, A varchar(10) default ''DEF'', N integer default 7, ' +
          'M integer default 8)', c);
  q := CREATESQL(c, oSQLClientDataSet, 'Q');
  SetSQLText(q, 'select * from ND'); Open(q);
  Append(q); SetField(q, 'ID', 1); SetFieldToNull(q, 'A'); SetFieldToNull(q, 'N'); Post(q);
  ApplyUpdates(q);
  k := CREATESQL(c, oSQLClientDataSet, 'K');
  SetSQLText(k, 'select * from ND'); Open(k);
  Append(k); SetField(k, 'ID', 2); SetFieldToNull(k, 'A'); Post(k);
  Edit(k); SetField(k, 'N', 5); Post(k); Edit(k); SetFieldToNull(k, 'N'); Post(k);
  ApplyUpdates(k);
  Show('select ID || '' '' || coalesce(A, ''-'') || '' '' || coalesce(N, -1) || '' '' || coalesce(M, -1) as S ' +
       'from ND order by ID');
)")));
    ASSERT_EQ(r.compileCode, 0) << r.param.toStdString() << " " << r.text();
    EXPECT_EQ(r.code, 0) << r.param.toStdString();
    EXPECT_EQ(r.text(), Lines({"1 - -1 8", "2 - -1 8"}));
}

// A 64-bit integer beyond a double's 2^53 goes from GetField to SetField
// with every digit, and is refused as a real.
TEST_P(WriteBack, IntegersBeyondADoubleKeepEveryDigit) {
    auto r = run(script(QStringLiteral(R"(
  ExecSQL('create table NB (ID integer primary key, BIG bigint)', c);
  ExecSQL('insert into NB values (1, 9007199254740993)', c);
  q := CREATESQL(c, oSQLClientDataSet, 'Q');
  SetSQLText(q, 'select * from NB order by ID'); Open(q);
  v := GetField(q, 'BIG');
  Append(q); SetField(q, 'ID', 2); SetField(q, 'BIG', v); Post(q);
  First(q); Edit(q); SetField(q, 'BIG', v + 2); Post(q); ApplyUpdates(q);
  try WriteLog(FloatToStr(GetFieldAsFloat(q, 'BIG')));
  except WriteLog('as a real: ' + GetLastErrorAsString); end;
  try WriteLog(IntToStr(GetFieldAsInt(q, 'BIG')));
  except WriteLog('as an integer: ' + GetLastErrorAsString); end;
  Show('select ID || '' '' || BIG as S from NB order by ID');
)")));
    ASSERT_EQ(r.compileCode, 0) << r.param.toStdString() << " " << r.text();
    EXPECT_EQ(r.code, 0) << r.param.toStdString();
    ASSERT_EQ(r.lines.size(), 4) << r.text();
    EXPECT_TRUE(r.lines[0].startsWith("as a real: ") && r.lines[0].contains("9007199254740995") &&
                r.lines[0].contains("GetFieldAsString"))
        << r.text();
    EXPECT_TRUE(r.lines[1].startsWith("as an integer: ") && r.lines[1].contains("9007199254740995")) << r.text();
    EXPECT_EQ(r.lines.mid(2).join('\n').toStdString(), Lines({"1 9007199254740995", "2 9007199254740993"}));
}

// A local clock's reading the machine's zone skips (Moscow went to summer
// time at 02:00 on 28.03.2010) is read and shown, written back and copied
// as it is, also into a table without a key, where it finds its row, and
// stored and found by a parameter.
TEST_P(WriteBack, AReadingTheZoneSkipsStaysAsItIs) {
    const MachineZone zone(postgres() ? "Europe/Berlin" : "Europe/Moscow");
    const char* day = postgres() ? "2024-03-31" : "2010-03-28";
    auto r = run(script(QStringLiteral(R"(
  ExecSQL('create table EV (ID integer primary key, AT timestamp, NOTE varchar(10))', c);
  ExecSQL('insert into EV values (1, ''%1 02:30:00'', ''a'')', c);
  ExecSQL('create table EVK (AT timestamp, NOTE varchar(10))', c);
  ExecSQL('insert into EVK values (''%1 02:30:00'', ''a'')', c);
  q := CREATESQL(c, oSQLClientDataSet, 'Q');
  SetSQLText(q, 'select * from EV'); Open(q);
  WriteLog(GetFieldAsString(q, 'AT'));
  v := GetField(q, 'AT');
  WriteLog(DateTimeToStr(v));
  Edit(q); SetField(q, 'AT', v); SetField(q, 'NOTE', 'b'); Post(q);
  Append(q); SetField(q, 'ID', 2); SetField(q, 'AT', v); SetField(q, 'NOTE', 'c'); Post(q);
  ApplyUpdates(q);
  WriteLog(GetFieldAsString(q, 'AT'));
  k := CREATESQL(c, oSQLClientDataSet, 'K');
  SetSQLText(k, 'select * from EVK'); Open(k);
  Edit(k); SetField(k, 'NOTE', 'b'); Post(k); ApplyUpdates(k);
  p := CREATESQL(c, oSQLDataSet, 'P');
  SetSQLText(p, 'insert into EV values (3, :AT, ''d'')'); SetParamAs(p, 'AT', v, vAsDateTime); Execute(p);
  SetSQLText(p, 'select count(*) as N from EV where AT = :AT'); SetParamAs(p, 'AT', v, vAsDateTime); Open(p);
  WriteLog('found ' + GetFieldAsString(p, 'N'));
  Show('select ID || '' '' || AT || '' '' || NOTE as S from EV order by ID');
  Show('select AT || '' '' || NOTE as S from EVK');
)")
                                 .arg(QLatin1String(day))));
    ASSERT_EQ(r.compileCode, 0) << r.param.toStdString() << " " << r.text();
    EXPECT_EQ(r.code, 0) << r.param.toStdString();
    const QString reading = QString::fromLatin1(day) + QStringLiteral(" 02:30:00");
    const QString shown = QDate::fromString(QString::fromLatin1(day), Qt::ISODate).toString("dd.MM.yyyy") + " 02:30:00";
    EXPECT_EQ(r.lines, QStringList({shown, shown, shown, "found 3", "1 " + reading + " b", "2 " + reading + " c",
                                    "3 " + reading + " d", reading + " b"}));
}

// Time stamps with a zone are points in time: the second of two instants
// the clock shows as 02:30 when Berlin leaves summer time keeps its instant
// through the script and when copied to another row; a time stamp at the
// end of year 9999 and one with microseconds keep their date and every
// digit when written back, also as the old value of a table without a key,
// whose times (one with a zone) are matched as they were read.
TEST_F(WriteBackScripts, TimeStampsKeepTheirInstantDateAndDigits) {
    const MachineZone zone("Europe/Berlin");
    auto r = run(script(true, QStringLiteral(R"(
  ExecSQL('create table TS (ID integer primary key, TZ timestamptz, FAR timestamp, FARZ timestamptz, ' +
          'FINE timestamp, NOTE varchar(10))', c);
  ExecSQL('insert into TS values (1, ''2024-10-27 01:30:00+00'', ''9999-12-31 23:59:59.999999'', ' +
          '''9999-12-31 20:59:59.999999+00'', ''2024-01-02 10:00:00.123456'', ''a'')', c);
  ExecSQL('insert into TS (ID) values (2)', c);
  ExecSQL('create table TK (FINE timestamp, NOTE varchar(10), TM time, TT timetz)', c);
  ExecSQL('insert into TK values (''2024-01-02 10:00:00.123456'', ''a'', ''10:00:00.123456'', ''10:00:00.5+05'')', c);
  q := CREATESQL(c, oSQLClientDataSet, 'Q');
  SetSQLText(q, 'select * from TS order by ID'); Open(q);
  WriteLog(GetFieldAsString(q, 'TZ') + ' / ' + GetFieldAsString(q, 'FAR') + ' / ' + GetFieldAsString(q, 'FARZ') +
           ' / ' + GetFieldAsString(q, 'FINE'));
  v := GetField(q, 'TZ'); w := GetField(q, 'FAR'); x := GetField(q, 'FINE');
  Edit(q); SetField(q, 'TZ', v); SetField(q, 'FAR', w); SetField(q, 'FARZ', GetField(q, 'FARZ'));
  SetField(q, 'FINE', x); SetField(q, 'NOTE', 'b'); Post(q); ApplyUpdates(q);
  t := CREATESQL(c, oSQLClientDataSet, 'T');
  SetSQLText(t, 'select * from TS where ID = 2'); Open(t);
  Edit(t); CopyFields(q, t, 'TZ=TZ;FAR=FAR;FARZ=FARZ;FINE=FINE'); Post(t); ApplyUpdates(t);
  k := CREATESQL(c, oSQLClientDataSet, 'K');
  SetSQLText(k, 'select * from TK'); Open(k);
  Edit(k); SetField(k, 'NOTE', 'b'); Post(k); ApplyUpdates(k);
  Edit(k); SetField(k, 'TM', '11:00:00'); SetField(k, 'TT', '12:00:00'); Post(k); ApplyUpdates(k);
  Show('select ID || '' '' || (TZ at time zone ''UTC'') || '' '' || FAR || '' '' || (FARZ at time zone ''UTC'') || ' +
       ''' '' || FINE || '' '' || coalesce(NOTE, ''-'') as S from TS order by ID');
  Show('select FINE || '' '' || NOTE || '' '' || TM || '' '' || TT::time as S from TK');
)")));
    ASSERT_EQ(r.compileCode, 0) << r.param.toStdString() << " " << r.text();
    EXPECT_EQ(r.code, 0) << r.param.toStdString();
    EXPECT_EQ(r.text(), Lines({"27.10.2024 02:30:00 / 31.12.9999 23:59:59 / 31.12.9999 21:59:59 / 02.01.2024 10:00:00",
                               "1 2024-10-27 01:30:00 9999-12-31 23:59:59.999999 9999-12-31 20:59:59.999999 "
                               "2024-01-02 10:00:00.123456 b",
                               "2 2024-10-27 01:30:00 9999-12-31 23:59:59.999999 9999-12-31 20:59:59.999999 "
                               "2024-01-02 10:00:00.123456 -",
                               "2024-01-02 10:00:00.123456 b 11:00:00 12:00:00"}));
}

// A column of the table every kind writes to: its name, its type, the
// value rows 1 and 2 hold and the value row 3 holds (SQL literals), how a
// script reads it for a copy, and how a copy is compared with its source.
struct WrittenColumn {
    const char* name;
    const char* type;
    const char* first;
    const char* other;
    const char* read = "GetField";
    const char* compared = "%1::text"; // the text the server writes
};

const WrittenColumn kWrittenColumns[] = {
    {"SI", "smallint", "1", "-32768"},
    {"I4", "integer", "1", "2147483647"},
    {"I8", "bigint", "1", "9007199254740993"},
    {"N4", "numeric(12,4)", "1.2345", "98765432.1234"},
    {"N30", "numeric(30,10)", "98765432109876543210.9876543210", "12345678901234567890.0123456789",
     "GetFieldAsString"},
    {"R4", "real", "0.1", "0.7"},
    {"R8", "double precision", "0.3", "1.1"},
    {"MO", "money", "3.5", "12345.67"},
    {"BL", "boolean", "true", "false"},
    {"TX", "text", "'a'", "'b ü'"},
    {"VC", "varchar(20)", "'a'", "'жук'"},
    {"CH", "char(5)", "'a'", "'bc'"},
    {"DT", "date", "'2024-01-02'", "'9999-12-31'"},
    {"TM", "time", "'10:00:00'", "'23:59:59'"},
    {"TMF", "time(6)", "'10:00:00.5'", "'11:00:00.25'"},
    // The program's own driver reads a time with a zone as its time of day.
    {"TTZ", "timetz", "'10:00:00+05'", "'12:00:00.5-03'", "GetField", "%1::time"},
    {"TS", "timestamp", "'2024-01-02 10:00:00.123456'", "'2024-07-01 12:00:00'"},
    {"TSZ", "timestamptz", "'2024-01-02 10:00:00.123456+00'", "'2024-07-01 10:00:00.5+00'"},
    {"IV", "interval", "'1 day 02:03:04'", "'-1 mon 3 days 00:00:00.5'"},
    {"JS", "json", "'{\"a\": 1}'", "'[1,  2]'"},
    {"JB", "jsonb", "'{\"a\": 1}'", "'[1, 2]'"},
    {"UU", "uuid", "'a0eebc99-9c0b-4ef8-bb6d-6bb9bd380a11'", "'00000000-0000-0000-0000-000000000001'"},
    {"BY", "bytea", "'\\x00ff'", "'\\x0102'"},
    {"NET", "inet", "'10.0.0.1'", "'::1'"},
    // Longer than what a driver hands over at once.
    {"LT", "text", "repeat('ж', 5000)", "repeat('ю😀', 3000)"},
    {"LB", "bytea", "decode(repeat('00ff', 5000), 'hex')", "decode(repeat('0102', 6000), 'hex')"},
};

// Row 1 takes row 3's value of each column in turn (read as a script reads
// it, written back at once): every change goes through, and row 1 then
// holds exactly row 3's value. Another session then gives row 2 row 3's
// value too; the script's change of row 2 (read before) is refused. A row
// of a table without a key, found by the old values of all its columns,
// takes a change too.
TEST_P(WriteBackKinds, AnUntouchedRowTakesEveryChangeAnotherSessionsChangeIsRefused) {
    const MachineZone zone("Europe/Berlin");
    QStringList columns, first, other, expected;
    QString body = QStringLiteral(R"(
  q := CREATESQL(c, oSQLClientDataSet, 'Q');
  SetSQLText(q, 'select * from WT order by ID'); Open(q);)");
    for (const WrittenColumn& col : kWrittenColumns) {
        const QString name = QLatin1String(col.name);
        columns << name + QLatin1Char(' ') + QLatin1String(col.type);
        first << QString::fromUtf8(col.first);
        other << QString::fromUtf8(col.other);
        body += QStringLiteral(R"(
  Locate(q, 'ID', [3], False, False); v := %2(q, '%1');
  Locate(q, 'ID', [1], False, False); Edit(q); SetField(q, '%1', v); Post(q); Attempt('%1 untouched', q);
  ExecSQL('update WT set %1 = (select %1 from WT where ID = 3) where ID = 2', o);
  Locate(q, 'ID', [2], False, False); Edit(q); SetField(q, '%1', v); Post(q); Attempt('%1 changed by another', q);
  Show('select ''%1 '' || string_agg(ID::text, '','' order by ID) as S from WT ' +
       'where %3 = (select %3 from WT where ID = 3)');)")
                    .arg(name, QLatin1String(col.read), QString::fromLatin1(col.compared).arg(name));
        expected << name + QStringLiteral(" untouched applied") << name + QStringLiteral(" changed by another refused")
                 << name + QStringLiteral(" 1,2,3");
    }
    body += QStringLiteral(R"(
  k := CREATESQL(c, oSQLClientDataSet, 'K');
  SetSQLText(k, 'select * from WK'); Open(k);
  Edit(k); SetField(k, 'ID', 10); Post(k); Attempt('no key', k);
  Show('select ''no key '' || ID as S from WK');)");
    expected << QStringLiteral("no key applied") << QStringLiteral("no key 10");
    auto r = run(script(body, QStringLiteral("create table WT (ID integer primary key, %1);"
                                             "insert into WT values (1, %2), (2, %2), (3, %3);"
                                             "create table WK as select * from WT where ID = 1;")
                                  .arg(columns.join(QStringLiteral(", ")), first.join(QStringLiteral(", ")),
                                       other.join(QStringLiteral(", ")))));
    ASSERT_EQ(r.compileCode, 0) << r.param.toStdString() << " " << r.text();
    EXPECT_EQ(r.code, 0) << r.param.toStdString();
    EXPECT_EQ(r.text(), expected.join('\n').toStdString());
}

// A decimal with more digits than a double holds is kept as its text: set
// from a text it is stored exactly, it reads exactly as text and is
// refused as a number, and written back unchanged it stays; on every kind
// of connection to PostgreSQL.
TEST_P(WriteBackKinds, DecimalsBeyondADoubleAreNeverRounded) {
    auto r = run(script(QStringLiteral(R"(
  ExecSQL('create table NM (ID integer primary key, N numeric(30,10), NOTE varchar(10))', c);
  ExecSQL('insert into NM values (1, 98765432109876543210.9876543210, ''a'')', c);
  q := CREATESQL(c, oSQLClientDataSet, 'Q');
  SetSQLText(q, 'select * from NM order by ID'); Open(q);
  WriteLog(GetFieldAsString(q, 'N'));
  try v := GetField(q, 'N'); WriteLog('read as a number');
  except WriteLog('as a number: ' + GetLastErrorAsString); end;
  Edit(q); SetField(q, 'NOTE', 'b'); SetField(q, 'N', GetFieldAsString(q, 'N')); Post(q);
  Append(q); SetField(q, 'ID', 2); SetField(q, 'N', '12345678901234567890.0123456789'); Post(q);
  ApplyUpdates(q);
  WriteLog(GetFieldAsString(q, 'N'));
  Show('select ID || '' '' || N || '' '' || coalesce(NOTE, ''-'') as S from NM order by ID');
)")));
    ASSERT_EQ(r.compileCode, 0) << r.param.toStdString() << " " << r.text();
    EXPECT_EQ(r.code, 0) << r.param.toStdString();
    ASSERT_EQ(r.lines.size(), 5) << r.text();
    EXPECT_EQ(r.lines[0], "98765432109876543210.9876543210");
    EXPECT_TRUE(r.lines[1].startsWith("as a number: ") && r.lines[1].contains("98765432109876543210.9876543210") &&
                r.lines[1].contains("GetFieldAsString"))
        << r.text();
    EXPECT_EQ(r.lines[2], "12345678901234567890.0123456789");
    EXPECT_EQ(r.lines.mid(3).join('\n').toStdString(), Lines({"1 98765432109876543210.9876543210 b", "2 12345678901234567890.0123456789 -"}));
}


// A session runs in the machine's time zone on every kind, whatever the
// server's own zone for it: a time stamp with a zone written from the
// script's clock is that instant on the server, and one the server wrote
// reads as the machine's local time.
TEST_P(WriteBackKinds, TimeStampsWithAZoneAreTheMachinesLocalTimes) {
    const MachineZone zone("Europe/Berlin");
    auto r = run(script(QStringLiteral(R"(
  q := CREATESQL(c, oSQLClientDataSet, 'Q');
  SetSQLText(q, 'select * from TZN order by ID'); Open(q);
  WriteLog(GetFieldAsString(q, 'AT'));
  Append(q); SetField(q, 'ID', 2); SetField(q, 'AT', Now); Post(q); ApplyUpdates(q);
  Show('select ID || '' '' || (abs(extract(epoch from AT - now())) < 600) as S from TZN order by ID');
)"),
                        QStringLiteral("create table TZN (ID integer primary key, AT timestamptz);"
                                       "insert into TZN values (1, '2024-01-02 09:00:00+00');"
                                       "alter database sqllibs_writeback set timezone to 'America/New_York';")));
    ASSERT_EQ(r.compileCode, 0) << r.param.toStdString() << " " << r.text();
    EXPECT_EQ(r.code, 0) << r.param.toStdString();
    EXPECT_EQ(r.text(), Lines({"02.01.2024 10:00:00", "1 false", "2 true"}));
}

// Berlin turns its clock back at 03:00 on 27.10.2024: 02:30 is shown at
// 00:30 UTC (+02) and again at 01:30 UTC (+01). A time stamp with a zone
// at either instant keeps it: a change to a row holding it goes through
// (on a table without a key too, where it is matched as the row's old
// value); another session's move of the value from one instant to the
// other is refused; a copy through GetField and SetField, or CopyFields,
// stores the instant copied, also onto a row that holds the other one.
// Through ODBC too, although the ODBC driver's text of such a time stamp
// comes without its zone: the server's own text is read.
class RepeatedHour : public WriteBackKinds {};

TEST_P(RepeatedHour, TheTwoInstantsOfAReadingAreTwoValues) {
    const MachineZone zone("Europe/Berlin");
    auto r = run(script(QStringLiteral(R"(
  q := CREATESQL(c, oSQLClientDataSet, 'Q');
  SetSQLText(q, 'select * from TZT order by ID'); Open(q);
  Locate(q, 'ID', [1], False, False); Edit(q); SetField(q, 'AT', GetField(q, 'AT') + 1); Post(q);
  Attempt('a day later', q);
  ExecSQL('update TZT set AT = AT + interval ''1 hour'' where ID = 2', o);
  ExecSQL('update TZT set AT = AT - interval ''1 hour'' where ID = 3', o);
  Locate(q, 'ID', [2], False, False); Edit(q); SetField(q, 'AT', GetField(q, 'AT') + 1); Post(q);
  Attempt('moved to the second', q);
  Locate(q, 'ID', [3], False, False); Edit(q); SetField(q, 'AT', GetField(q, 'AT') + 1); Post(q);
  Attempt('moved to the first', q);
  Locate(q, 'ID', [4], False, False); v := GetField(q, 'AT');
  Locate(q, 'ID', [6], False, False); Edit(q); SetField(q, 'AT', v); Post(q); Attempt('first set', q);
  Locate(q, 'ID', [5], False, False); v := GetField(q, 'AT');
  Locate(q, 'ID', [7], False, False); Edit(q); SetField(q, 'AT', v); Post(q); Attempt('second set', q);
  t := CREATESQL(c, oSQLClientDataSet, 'T');
  SetSQLText(t, 'select * from TZT where ID in (8, 9) order by ID'); Open(t);
  Locate(q, 'ID', [4], False, False); Edit(t); CopyFields(q, t, 'AT=AT'); Post(t); Attempt('first copied', t);
  Locate(q, 'ID', [5], False, False); Next(t); Edit(t); CopyFields(q, t, 'AT=AT'); Post(t);
  Attempt('second copied', t);
  k := CREATESQL(c, oSQLClientDataSet, 'K');
  SetSQLText(k, 'select * from TZK'); Open(k);
  while not EOF(k) do begin Edit(k); SetField(k, 'NOTE', 'b'); Post(k); Attempt('no key', k); Next(k); end;
  Show('select ID || '' '' || (AT at time zone ''UTC'') as S from TZT order by ID');
  Show('select (AT at time zone ''UTC'') || '' '' || NOTE as S from TZK order by AT');
)"),
                        QStringLiteral("create table TZT (ID integer primary key, AT timestamptz);"
                                       "insert into TZT values (1, %1), (2, %1), (3, %2), (4, %1), (5, %2), (6, %2), "
                                       "(7, %1), (8, %2), (9, %1);"
                                       "create table TZK (AT timestamptz, NOTE varchar(10));"
                                       "insert into TZK values (%1, 'a'), (%2, 'a');")
                            .arg(QLatin1String("'2024-10-27 00:30:00+00'"), QLatin1String("'2024-10-27 01:30:00+00'"))));
    ASSERT_EQ(r.compileCode, 0) << r.param.toStdString() << " " << r.text();
    EXPECT_EQ(r.code, 0) << r.param.toStdString();
    EXPECT_EQ(r.text(), Lines({"a day later applied", "moved to the second refused", "moved to the first refused",
                               "first set applied", "second set applied", "first copied applied",
                               "second copied applied", "no key applied", "no key applied", "1 2024-10-28 01:30:00",
                               "2 2024-10-27 01:30:00", "3 2024-10-27 00:30:00", "4 2024-10-27 00:30:00",
                               "5 2024-10-27 01:30:00", "6 2024-10-27 00:30:00", "7 2024-10-27 01:30:00",
                               "8 2024-10-27 00:30:00", "9 2024-10-27 01:30:00", "2024-10-27 00:30:00 b",
                               "2024-10-27 01:30:00 b"}));
}

} // namespace

INSTANTIATE_TEST_SUITE_P(Databases, WriteBack, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& i) { return i.param ? "PostgreSQL" : "SQLite"; });
INSTANTIATE_TEST_SUITE_P(Kinds, WriteBackKinds, ::testing::ValuesIn(kKinds), kindName);
INSTANTIATE_TEST_SUITE_P(Kinds, RepeatedHour, ::testing::ValuesIn(kKinds), kindName);
