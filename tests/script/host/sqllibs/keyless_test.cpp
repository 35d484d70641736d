// Rows of a table without a key written back, on SQLite and on PostgreSQL
// through every kind of connection, with a second session changing the
// table between the script's read and its apply: a row is found by every
// column read, as it was read, or the change is refused saying why.
#include "writebackscripts.h"

using tamsel::test::kKinds;
using tamsel::test::Lines;
using tamsel::test::WriteBackScripts;

namespace {

// SQLite, or a kind of connection to PostgreSQL.
struct Database {
    const char* name;
    const char* driverType;
    bool postgres;
};
const Database kDatabases[] = {{"SQLite", "dtDbExpress", false},
                               {"own_driver", kKinds[0].driverType, true},
                               {"dbExpress", kKinds[1].driverType, true},
                               {"ADO", kKinds[2].driverType, true}};

// Apply logs how a change ended: applied, refused as changed by another
// user, refused for the table having no key, or failed with the message;
// Refusal keeps the message of the last refusal.
const char* const kApply = R"(
var Refusal: string;
procedure Apply(what: string; ds: integer);
var e: string;
begin
  try ApplyUpdates(ds); WriteLog(what + ' applied');
  except
    e := GetLastErrorAsString; Refusal := e;
    if Pos('another user', e) > 0 then WriteLog(what + ' refused: changed')
    else if Pos('нет ключа', e) > 0 then WriteLog(what + ' refused: no key')
    else WriteLog(what + ' failed: ' + e);
    CancelUpdates(ds);
  end;
end;)";

class Keyless : public WriteBackScripts, public ::testing::WithParamInterface<Database> {
protected:
    // The body for the database tested: %BLOB% is its binary type, %BYTES%
    // the bytes 01 02 and %EMPTY% no bytes, as SQL literals in a script's
    // text.
    QString script(QString body) {
        const bool pg = GetParam().postgres;
        body.replace(QStringLiteral("%BLOB%"), pg ? QStringLiteral("bytea") : QStringLiteral("blob"));
        body.replace(QStringLiteral("%BYTES%"), pg ? QStringLiteral("decode(''0102'', ''hex'')") : QStringLiteral("x''0102''"));
        body.replace(QStringLiteral("%EMPTY%"), pg ? QStringLiteral("''''::bytea") : QStringLiteral("x''''"));
        return WriteBackScripts::script(pg, body, GetParam().driverType, QString(), QString::fromUtf8(kApply));
    }
};

// Every column read finds the row: a change another session made to any of
// them (a text, bytes) since the script read the row leaves the script's
// delete or update nothing to touch, and it is refused. Untouched rows
// (Null, an empty text and empty bytes, a real) take the script's changes.
// Two rows alike in every column cannot be told apart: a delete of one is
// refused and both stay.
TEST_P(Keyless, EveryColumnReadFindsTheRow) {
    auto r = run(script(QStringLiteral(R"(
  ExecSQL('create table KL (D date, NOTE text, BIN %BLOB%, R real, N integer)', c);
  ExecSQL('insert into KL values (''2024-01-01'', ''A'', null, 0.1, null)', c);
  ExecSQL('insert into KL values (''2024-01-02'', ''B'', null, 0.1, null)', c);
  ExecSQL('insert into KL values (''2024-01-03'', ''E'', null, 0.1, null)', c);
  ExecSQL('insert into KL values (''2024-01-04'', '''', %EMPTY%, 0.1, 4)', c);
  ExecSQL('insert into KL values (''2024-01-05'', ''G'', %BYTES%, 0.1, 5)', c);
  ExecSQL('insert into KL values (''2024-01-05'', ''G'', %BYTES%, 0.1, 5)', c);
  q := CREATESQL(c, oSQLClientDataSet, 'Q');
  SetSQLText(q, 'select * from KL order by D'); Open(q);
  ExecSQL('delete from KL where NOTE = ''A''', o);
  ExecSQL('insert into KL values (''2024-01-01'', ''C'', null, 0.1, null)', o);
  ExecSQL('update KL set BIN = %BYTES% where NOTE = ''B''', o);
  DeleteRec(q); Apply('delete of a replaced row', q);
  Locate(q, 'NOTE', ['B'], False, False); Edit(q); SetField(q, 'R', 0.5); Post(q);
  Apply('update of a changed row', q);
  Locate(q, 'NOTE', ['E'], False, False); Edit(q); SetField(q, 'N', 3); Post(q);
  Apply('update of an untouched row', q);
  Locate(q, 'N', [4], False, False); DeleteRec(q); Apply('delete of an untouched row', q);
  Locate(q, 'N', [5], False, False); DeleteRec(q); Apply('delete of one of two alike', q);
  Show('select NOTE || '' '' || coalesce(N, -1) || '' '' || cast(R * 10 as integer) || '' '' || ' +
       'coalesce(length(BIN), -1) as S from KL order by D');
)")));
    ASSERT_EQ(r.compileCode, 0) << r.param.toStdString() << " " << r.text();
    EXPECT_EQ(r.code, 0) << r.param.toStdString();
    EXPECT_EQ(r.text(), Lines({"delete of a replaced row refused: changed", "update of a changed row refused: changed",
                               "update of an untouched row applied", "delete of an untouched row applied",
                               "delete of one of two alike refused: no key", "C -1 1 -1", "B -1 1 2", "E 3 1 -1",
                               "G 5 1 2", "G 5 1 2"}));
}

// A script that read some of the columns only cannot tell its row from
// another that differs in the others alone: its change is refused, naming
// the columns not read, also where another session removed the row it read
// and only such another is left.
TEST_P(Keyless, SomeColumnsReadCannotFindTheRow) {
    auto r = run(script(QStringLiteral(R"(
  ExecSQL('create table KS (D date, NOTE text, N integer)', c);
  ExecSQL('insert into KS values (''2024-01-01'', ''A'', 1)', c);
  ExecSQL('insert into KS values (''2024-01-01'', ''X'', 1)', c);
  q := CREATESQL(c, oSQLClientDataSet, 'Q');
  SetSQLText(q, 'select D, N + 1 as M from KS where NOTE = ''A'''); Open(q);
  ExecSQL('delete from KS where NOTE = ''A''', o);
  DeleteRec(q); Apply('delete', q);
  WriteLog(Refusal);
  Show('select NOTE as S from KS');
)")));
    ASSERT_EQ(r.compileCode, 0) << r.param.toStdString() << " " << r.text();
    EXPECT_EQ(r.code, 0) << r.param.toStdString();
    ASSERT_EQ(r.lines.size(), 3) << r.text();
    EXPECT_EQ(r.lines[0], "delete refused: no key");
    EXPECT_TRUE(r.lines[1].contains("KS") && r.lines[1].contains("NOTE, N", Qt::CaseInsensitive)) << r.text();
    EXPECT_EQ(r.lines[2], "X");
}

// SQLite keeps each value with its own storage class, whatever the column's
// type: a date number bound as a parameter is a REAL in a DATETIME column,
// and a column may hold an INTEGER day, a text of another shape than ISO, a
// text where a number is declared. A row holding such a value is found by
// the value as the script read it, so an edit of another field of it goes
// to that row and leaves the value as it is stored. A change of the value
// by another session is refused, and so is an edit of a row that another
// row reads alike (a REAL and an ISO text of the same date-time).
TEST_F(WriteBackScripts, SqliteValuesAreFoundAsTheyWereRead) {
    auto r = run(WriteBackScripts::script(false, QStringLiteral(R"(
  ExecSQL('create table KT (TAG integer, DT datetime, D date, TM time, CU currency, NU numeric, I integer, ' +
          'NOTE varchar(10))', c);
  p := CREATESQL(c, oUniQuery, 'U');
  SetSQLText(p, 'insert into KT (TAG, DT, NOTE) values (:T, :V, ''a'')');
  SetParam(p, 'T', 1); SetParam(p, 'V', EncodeDate(2024, 3, 31) + EncodeTime(3, 0, 0, 0)); Execute(p);
  SetParam(p, 'T', 2); Execute(p);
  SetParam(p, 'T', 9); Execute(p);
  ExecSQL('insert into KT (TAG, DT, NOTE) values (3, 45382, ''a'')', c);
  ExecSQL('insert into KT (TAG, DT, NOTE) values (4, ''31.03.2024 03:00:00'', ''a'')', c);
  ExecSQL('insert into KT (TAG, D, TM, NOTE) values (5, 45382.5, 0.125, ''a'')', c);
  ExecSQL('insert into KT (TAG, CU, NU, I, NOTE) values (6, ''abc'', ''def'', ''ghi'', ''a'')', c);
  ExecSQL('insert into KT (TAG, CU, NU, I, NOTE) values (7, 1.23456, 2.5, 3.5, ''a'')', c);
  ExecSQL('insert into KT (TAG, DT, NOTE) values (9, ''2024-03-31 03:00:00'', ''a'')', c);
  q := CREATESQL(c, oSQLClientDataSet, 'Q');
  SetSQLText(q, 'select * from KT order by TAG, typeof(DT)'); Open(q);
  WriteLog(DateTimeToStr(GetField(q, 'DT')));
  ExecSQL('update KT set DT = DT + 0.125 where TAG = 2', o);
  while not EOF(q) do begin
    Edit(q); SetField(q, 'NOTE', 'b'); Post(q); Apply(GetFieldAsString(q, 'TAG'), q); Next(q);
  end;
  Show('select TAG || '' '' || typeof(DT) || '' '' || coalesce(DT, '''') || '' '' || NOTE as S ' +
       'from KT where D is null and CU is null order by TAG, typeof(DT)');
  Show('select TAG || '' '' || typeof(D) || typeof(TM) || typeof(CU) || typeof(NU) || typeof(I) || '' '' || NOTE as S ' +
       'from KT where DT is null order by TAG');
)"),
                                          "dtDbExpress", QString(), QString::fromUtf8(kApply)));
    ASSERT_EQ(r.compileCode, 0) << r.param.toStdString() << " " << r.text();
    EXPECT_EQ(r.code, 0) << r.param.toStdString();
    EXPECT_EQ(r.text(),
              Lines({"31.03.2024 03:00:00", "1 applied", "2 refused: changed", "3 applied", "4 applied", "5 applied",
                     "6 applied", "7 applied", "9 refused: no key", "9 refused: no key",
                     "1 real 45382.125 b", "2 real 45382.25 a", "3 integer 45382 b", "4 text 31.03.2024 03:00:00 b",
                     "9 real 45382.125 a", "9 text 2024-03-31 03:00:00 a", "5 realrealnullnullnull b",
                     "6 nullnulltexttexttext b", "7 nullnullrealrealreal b"}));
}

} // namespace

INSTANTIATE_TEST_SUITE_P(Databases, Keyless, ::testing::ValuesIn(kDatabases),
                         [](const ::testing::TestParamInfo<Database>& i) { return std::string(i.param.name); });
