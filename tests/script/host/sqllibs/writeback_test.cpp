// Changes that scripts write back, on SQLite and PostgreSQL: a change
// another session made to the same field is refused, a field set to Null
// on a new row stores Null, and values come back as they were read (local
// clock readings the machine's zone skips or shows twice, far dates,
// fractions of a millisecond, integers and decimals beyond a double).
#include "sqllibsfixture.h"

#include "support/machinezone.h"
#include "support/pgserver.h"

#include <QDate>

using tamsel::test::Lines;
using tamsel::test::MachineZone;
using tamsel::test::PgServer;
using tamsel::test::SqlLibsFixture;

namespace {

class WriteBackScripts : public SqlLibsFixture {
protected:
    // The script with connections c and o (a second session on the same
    // database) opened before the body.
    QString script(bool postgres, const QString& body) {
        QString section = QStringLiteral("SQLITE_ACC"), user, password;
        if (postgres) {
            EXPECT_TRUE(writePgSection(QStringLiteral("sqllibs_writeback"))) << "no server";
            PgServer& pg = PgServer::instance();
            section = QStringLiteral("PG_ACC");
            user = pg.superUser();
            password = pg.superPassword();
            EXPECT_TRUE(pg.psql(QStringLiteral("sqllibs_writeback"), QStringLiteral("drop schema public cascade; create schema public")));
        } else {
            writeSqliteSection();
        }
        return QStringLiteral(R"(uses SQLCONNECTION, SQLDATASET, SQL, LOG;
var c, o, q, t, k: integer; v, w, x: variant;
procedure Show(statement: string);
var r: integer;
begin
  r := CREATESQL(o, oUniQuery, '');
  SetSQLText(r, statement); Open(r);
  while not EOF(r) do begin WriteLog(GetFieldAsString(r, 'S')); Next(r); end;
  FreeSQL(r);
end;
procedure Attempt(what: string; ds: integer);
begin
  try ApplyUpdates(ds); WriteLog(what + ' applied');
  except
    if Pos('another user', GetLastErrorAsString) > 0 then WriteLog(what + ' refused')
    else WriteLog(what + ' failed: ' + GetLastErrorAsString);
    CancelUpdates(ds);
  end;
end;
begin
  c := CreateConnection(dtDbExpress, 'MAIN', '%1'); Connect(c, '%2', '%3');
  o := CreateConnection(dtDbExpress, 'OTHER', '%1'); Connect(o, '%2', '%3');
%4
end.)")
            .arg(section, user, password, body);
    }
};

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
// time at 02:00 on 28.03.2010) is read, written back and copied as it is,
// also into a table without a key, where it finds its row.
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
  Edit(q); SetField(q, 'AT', v); SetField(q, 'NOTE', 'b'); Post(q);
  Append(q); SetField(q, 'ID', 2); SetField(q, 'AT', v); SetField(q, 'NOTE', 'c'); Post(q);
  ApplyUpdates(q);
  WriteLog(GetFieldAsString(q, 'AT'));
  k := CREATESQL(c, oSQLClientDataSet, 'K');
  SetSQLText(k, 'select * from EVK'); Open(k);
  Edit(k); SetField(k, 'NOTE', 'b'); Post(k); ApplyUpdates(k);
  Show('select ID || '' '' || AT || '' '' || NOTE as S from EV order by ID');
  Show('select AT || '' '' || NOTE as S from EVK');
)")
                                 .arg(QLatin1String(day))));
    ASSERT_EQ(r.compileCode, 0) << r.param.toStdString() << " " << r.text();
    EXPECT_EQ(r.code, 0) << r.param.toStdString();
    const QString reading = QString::fromLatin1(day) + QStringLiteral(" 02:30:00");
    const QString shown = QDate::fromString(QString::fromLatin1(day), Qt::ISODate).toString("dd.MM.yyyy") + " 02:30:00";
    EXPECT_EQ(r.lines, QStringList({shown, shown, "1 " + reading + " b", "2 " + reading + " c", reading + " b"}));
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

// A decimal with more digits than a double holds is kept as its text: set
// from a text it is stored exactly, it reads exactly as text and is
// refused as a number, and written back unchanged it stays.
TEST_F(WriteBackScripts, DecimalsBeyondADoubleAreNeverRounded) {
    auto r = run(script(true, QStringLiteral(R"(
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

} // namespace

INSTANTIATE_TEST_SUITE_P(Databases, WriteBack, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& i) { return i.param ? "PostgreSQL" : "SQLite"; });
