// Values at the edges, read by scripts and written back on PostgreSQL
// through every kind of connection: a time stamp's instant carried by a
// script's number, time stamps in a session whose TimeZone a script set,
// times finer than a millisecond or with a zone, dates the program has no
// value for, money in a server's Russian format, and decimals written with
// the locale's separator.
#include "writebackscripts.h"

#include "support/machinezone.h"

#include <QLocale>

using tamsel::test::kindName;
using tamsel::test::kKinds;
using tamsel::test::Lines;
using tamsel::test::MachineZone;
using tamsel::test::WriteBackKinds;
using tamsel::test::WriteBackScripts;

namespace {

class EdgeValues : public WriteBackKinds {};

// Berlin shows 02:30 of 27.10.2024 at 00:30 UTC and again at 01:30 UTC.
// A value read from the first instant keeps it wherever the script takes
// it, though the script read the second instant after it: into a variable
// of a fixed type, through a routine's parameter and result, a day's
// arithmetic, another row of another dataset, SetFieldAs and a parameter.
// The reading built by the script alone stands for the second instant.
TEST_P(EdgeValues, AValueReadFromAnInstantKeepsItWhereverTheScriptCarriesIt) {
    const MachineZone zone("Europe/Berlin");
    auto r = run(script(QStringLiteral(R"(
  q := CREATESQL(c, oSQLClientDataSet, 'Q');
  SetSQLText(q, 'select * from TZT order by ID'); Open(q);
  v := GetField(q, 'AT'); Next(q); w := GetField(q, 'AT');
  t := CREATESQL(c, oSQLClientDataSet, 'T');
  SetSQLText(t, 'select * from TZC order by ID'); Open(t);
  d := v;
  Edit(t); SetField(t, 'AT', d); Post(t); Next(t);
  Edit(t); SetField(t, 'AT', Same(v)); Post(t); Next(t);
  Edit(t); SetField(t, 'AT', v + 1 - 1); Post(t); Next(t);
  Edit(t); SetFieldAs(t, 'AT', v, vAsDateTime); Post(t); Next(t);
  Edit(t); SetField(t, 'AT', EncodeDate(2024, 10, 27) + EncodeTime(2, 30, 0, 0)); Post(t);
  Attempt('copies', t);
  p := CREATESQL(c, oSQLDataSet, 'P');
  SetSQLText(p, 'select ID from TZT where AT = :P');
  SetParamAs(p, 'P', v, vAsDateTime); Open(p); WriteLog('parameter finds ' + GetFieldAsString(p, 'ID'));
  Show('select ID || '' '' || (AT at time zone ''UTC'') as S from TZC order by ID');
)"),
                        QStringLiteral("create table TZT (ID integer primary key, AT timestamptz);"
                                       "insert into TZT values (1, '2024-10-27 00:30:00+00'), "
                                       "(2, '2024-10-27 01:30:00+00');"
                                       "create table TZC (ID integer primary key, AT timestamptz);"
                                       "insert into TZC select g, null from generate_series(1, 5) g;"),
                        QStringLiteral("function Same(a: double): double; begin Result := a; end;")));
    ASSERT_EQ(r.compileCode, 0) << r.param.toStdString() << " " << r.text();
    EXPECT_EQ(r.code, 0) << r.param.toStdString();
    EXPECT_EQ(r.text(), Lines({"copies applied", "parameter finds 1", "1 2024-10-27 00:30:00", "2 2024-10-27 00:30:00",
                               "3 2024-10-27 00:30:00", "4 2024-10-27 00:30:00", "5 2024-10-27 01:30:00"}));
}

// After a script's SET TIME ZONE the session writes time stamps with a zone
// in that zone; they read as their instants all the same (the machine's
// local times), and a change of one is matched and stored as that instant.
TEST_P(EdgeValues, TimeStampsKeepTheirInstantsWhateverZoneTheScriptSets) {
    const MachineZone zone("Europe/Berlin");
    auto r = run(script(QStringLiteral(R"(
  ExecSQL('set time zone ''UTC''', c);
  q := CREATESQL(c, oSQLClientDataSet, 'Q');
  SetSQLText(q, 'select * from TZU order by ID'); Open(q);
  WriteLog(GetFieldAsString(q, 'AT'));
  v := GetField(q, 'AT');
  Edit(q); SetField(q, 'AT', v + 1); Post(q); Attempt('a day later', q);
  Append(q); SetField(q, 'ID', 2); SetField(q, 'AT', v); Post(q); Attempt('copy', q);
  Show('select ID || '' '' || (AT at time zone ''UTC'') as S from TZU order by ID');
)"),
                        QStringLiteral("create table TZU (ID integer primary key, AT timestamptz);"
                                       "insert into TZU values (1, '2024-07-01 10:00:00+00');")));
    ASSERT_EQ(r.compileCode, 0) << r.param.toStdString() << " " << r.text();
    EXPECT_EQ(r.code, 0) << r.param.toStdString();
    EXPECT_EQ(r.text(), Lines({"01.07.2024 12:00:00", "a day later applied", "copy applied", "1 2024-07-02 10:00:00",
                               "2 2024-07-01 10:00:00"}));
}

// Times at the end of a day, finer than a millisecond, and a time with a
// zone (the program's own driver and dbExpress read a `timetz` as a time,
// ODBC as its text) are matched as they were read: a change of an untouched
// row goes through, also in a table without a key; another session's
// change by less than a millisecond, or of the zone only, is refused; a
// time set from a text is stored as the text gives it.
TEST_P(EdgeValues, TimesAreMatchedAndStoredWithEveryDigitAndTheirZone) {
    const MachineZone zone("Europe/Berlin");
    auto r = run(script(QStringLiteral(R"(
  q := CREATESQL(c, oSQLClientDataSet, 'Q');
  SetSQLText(q, 'select * from TE order by ID'); Open(q);
  WriteLog(GetFieldAsString(q, 'TM') + ' ' + GetFieldAsString(q, 'T6'));
  Edit(q); SetField(q, 'TM', '11:00:00'); SetField(q, 'T6', GetField(q, 'T6')); Post(q); Attempt('end of day', q);
  Edit(q); SetField(q, 'T6', '11:00:00'); SetField(q, 'TT', '11:00:00+01'); Post(q); Attempt('finest', q);
  k := CREATESQL(c, oSQLClientDataSet, 'K');
  SetSQLText(k, 'select * from TEK'); Open(k);
  Edit(k); SetField(k, 'NOTE', 'b'); Post(k); Attempt('no key', k);
  t := CREATESQL(c, oSQLClientDataSet, 'T');
  SetSQLText(t, 'select * from TE where ID > 1 order by ID'); Open(t);
  ExecSQL('update TE set TM = TM + interval ''0.0004 second'' where ID = 2', o);
  ExecSQL('update TE set T6 = T6 + interval ''0.000001 second'' where ID = 3', o);
  ExecSQL('update TE set TT = ''10:00:00+06'' where ID = 4', o);
  while not EOF(t) do begin
    Edit(t); SetField(t, 'TM', '12:00:00'); SetField(t, 'T6', '12:00:00'); SetField(t, 'TT', '12:00:00+01');
    Post(t); Attempt('moved ' + GetFieldAsString(t, 'ID'), t); Next(t);
  end;
  Append(t); SetField(t, 'ID', 5); SetField(t, 'TM', '13:14:15.5'); SetField(t, 'T6', '13:14:15.123456');
  SetField(t, 'TT', '08:11:12+03'); Post(t); Attempt('texts', t);
  Show('select ID || '' '' || TM || '' '' || T6 || '' '' || TT as S from TE order by ID');
  Show('select TM || '' '' || T6 || '' '' || TT || '' '' || NOTE as S from TEK');
)"),
                        QStringLiteral("create table TE (ID integer primary key, TM time, T6 time(6), TT timetz);"
                                       "insert into TE values (1, '23:59:59.9995', '23:59:59.999999', "
                                       "'23:59:59.9999+05'), (2, '10:00:00', '10:00:00', '10:00:00+05'), "
                                       "(3, '10:00:00', '10:00:00', '10:00:00+05'), "
                                       "(4, '10:00:00', '10:00:00', '10:00:00+05');"
                                       "create table TEK (TM time, T6 time(6), TT timetz, NOTE varchar(10));"
                                       "insert into TEK values ('23:59:59.9995', '23:59:59.999999', "
                                       "'23:59:59.9999+05', 'a');")));
    ASSERT_EQ(r.compileCode, 0) << r.param.toStdString() << " " << r.text();
    EXPECT_EQ(r.code, 0) << r.param.toStdString();
    EXPECT_EQ(r.text(),
              Lines({"23:59:59 23:59:59", "end of day applied", "finest applied", "no key applied", "moved 2 refused",
                     "moved 3 refused", "moved 4 refused", "texts applied",
                     "1 11:00:00 11:00:00 11:00:00+01", "2 10:00:00.0004 10:00:00 10:00:00+05",
                     "3 10:00:00 10:00:00.000001 10:00:00+05", "4 10:00:00 10:00:00 10:00:00+06",
                     "5 13:14:15.5 13:14:15.123456 08:11:12+03", "23:59:59.9995 23:59:59.999999 23:59:59.9999+05 b"}));
}

// A time with a zone (a `timetz`) reads as its text, as the server wrote
// it, so that a copy through GetField and SetField keeps its zone (the
// machine's is +01), in its own row as in another; read as a date-time it
// is its time of day.
TEST_P(EdgeValues, ATimeWithAZoneIsCopiedWithItsZone) {
    const MachineZone zone("Europe/Berlin");
    auto r = run(script(QStringLiteral(R"(
  q := CREATESQL(c, oSQLClientDataSet, 'Q');
  SetSQLText(q, 'select * from TZT order by ID'); Open(q);
  WriteLog(GetFieldAsString(q, 'TT') + ' / ' + GetFieldAsString(q, 'TF') + ' / ' +
           TimeToStr(GetFieldAs(q, 'TT', vAsDateTime)));
  v := GetField(q, 'TT'); w := GetField(q, 'TF');
  Edit(q); SetField(q, 'TT', GetField(q, 'TT')); SetField(q, 'NOTE', 'b'); Post(q);
  Next(q); Edit(q); SetField(q, 'TT', v); SetField(q, 'TF', w); Post(q); Attempt('copies', q);
  Show('select ID || '' '' || TT || '' '' || TF || '' '' || NOTE as S from TZT order by ID');
)"),
                        QStringLiteral("create table TZT (ID integer primary key, TT timetz, TF timetz, NOTE text);"
                                       "insert into TZT values (1, '00:00:00-12', '23:59:59.999999+05:30', 'a'), "
                                       "(2, null, null, 'a');")));
    ASSERT_EQ(r.compileCode, 0) << r.param.toStdString() << " " << r.text();
    EXPECT_EQ(r.code, 0) << r.param.toStdString();
    EXPECT_EQ(r.text(), Lines({"00:00:00-12 / 23:59:59.999999+05:30 / 00:00:00", "copies applied",
                               "1 00:00:00-12 23:59:59.999999+05:30 b", "2 00:00:00-12 23:59:59.999999+05:30 a"}));
}

// Berlin's clock jumps from 02:00 to 03:00 on 31.03.2024. A time stamp
// without a zone holding 02:30 of that day reads as that reading, shows as
// it, is found by a parameter and stored again by a parameter and by a
// copy. A time stamp with a zone takes the instant PostgreSQL reads for the
// reading in the machine's zone (02:30+01, which the clock shows as 03:30),
// also after the script gave its session another zone.
TEST_P(EdgeValues, AReadingTheZoneSkipsIsShownFoundAndStoredAgain) {
    const MachineZone zone("Europe/Berlin");
    auto r = run(script(QStringLiteral(R"(
  q := CREATESQL(c, oSQLClientDataSet, 'Q');
  SetSQLText(q, 'select * from SK order by ID'); Open(q);
  v := GetField(q, 'TS');
  WriteLog(DateTimeToStr(v) + ' / ' + TimeToStr(v));
  p := CREATESQL(c, oSQLDataSet, 'P');
  SetSQLText(p, 'update SK set TS = :A, TZ = :B where ID = 3');
  SetParamAs(p, 'A', v, vAsDateTime); SetParamAs(p, 'B', v, vAsDateTime); Execute(p);
  SetSQLText(p, 'select count(*) as N from SK where TS = :A');
  SetParamAs(p, 'A', v, vAsDateTime); Open(p); WriteLog('found ' + GetFieldAsString(p, 'N'));
  ExecSQL('set time zone ''UTC''', c);
  Next(q); Edit(q); SetField(q, 'TS', v); SetField(q, 'TZ', v); Post(q); Attempt('copy', q);
  Show('select ID || '' '' || TS || '' '' || coalesce((TZ at time zone ''UTC'')::text, ''-'') as S from SK order by ID');
)"),
                        QStringLiteral("create table SK (ID integer primary key, TS timestamp, TZ timestamptz);"
                                       "insert into SK values (1, '2024-03-31 02:30:00', null), (2, null, null), "
                                       "(3, null, null);")));
    ASSERT_EQ(r.compileCode, 0) << r.param.toStdString() << " " << r.text();
    EXPECT_EQ(r.code, 0) << r.param.toStdString();
    EXPECT_EQ(r.text(), Lines({"31.03.2024 02:30:00 / 02:30:00", "found 2", "copy applied",
                               "1 2024-03-31 02:30:00 -", "2 2024-03-31 02:30:00 2024-03-31 01:30:00",
                               "3 2024-03-31 02:30:00 2024-03-31 01:30:00"}));
}

// Dates before Christ and infinite dates and time stamps have no value in
// the program: they read only as the server's text, are refused as dates,
// and go back as they were, copied to another row or left in a row of a
// table without a key whose other field changes.
TEST_P(EdgeValues, DatesWithoutAValueReadOnlyAsTheirText) {
    const MachineZone zone("Europe/Berlin");
    auto r = run(script(QStringLiteral(R"(
  q := CREATESQL(c, oSQLClientDataSet, 'Q');
  SetSQLText(q, 'select * from BC order by ID'); Open(q);
  while not EOF(q) do begin
    WriteLog(GetFieldAsString(q, 'D') + ' / ' + GetFieldAsString(q, 'TS') + ' / ' + GetFieldAsString(q, 'TZ'));
    try v := GetField(q, 'D'); WriteLog('read as a date'); except WriteLog('refused: ' + GetLastErrorAsString); end;
    try v := GetFieldAsFloat(q, 'TZ'); WriteLog('read as a number'); except WriteLog('refused as a number'); end;
    Next(q);
  end;
  t := CREATESQL(c, oSQLClientDataSet, 'T');
  SetSQLText(t, 'select * from BC order by ID'); Open(t);
  First(q); Append(t); SetField(t, 'ID', 3); CopyFields(q, t, 'D=D;TS=TS;TZ=TZ'); Post(t);
  Next(q); Append(t); SetField(t, 'ID', 4); SetField(t, 'D', GetFieldAsString(q, 'D'));
  SetField(t, 'TS', GetFieldAsString(q, 'TS')); SetField(t, 'TZ', GetFieldAsString(q, 'TZ')); Post(t);
  Attempt('copies', t);
  k := CREATESQL(c, oSQLClientDataSet, 'K');
  SetSQLText(k, 'select D, TS, TZ, NOTE from BCK order by NOTE'); Open(k);
  while not EOF(k) do begin Edit(k); SetField(k, 'NOTE', 'x' + GetFieldAsString(k, 'NOTE')); Post(k); Next(k); end;
  Attempt('no key', k);
  Show('select ID || '' '' || D || '' '' || TS || '' '' || (TZ at time zone ''UTC'') as S from BC order by ID');
  Show('select NOTE || '' '' || D as S from BCK order by NOTE');
)"),
                        QStringLiteral("create table BC (ID integer primary key, D date, TS timestamp, TZ timestamptz);"
                                       "insert into BC values (1, '0044-03-15 BC', '0044-03-15 10:00 BC', "
                                       "'0044-03-15 10:00+00 BC'), (2, 'infinity', '-infinity', 'infinity');"
                                       "create table BCK as select D, TS, TZ, ID::text as NOTE from BC;")));
    ASSERT_EQ(r.compileCode, 0) << r.param.toStdString() << " " << r.text();
    EXPECT_EQ(r.code, 0) << r.param.toStdString();
    ASSERT_EQ(r.lines.size(), 14) << r.text();
    EXPECT_EQ(r.lines[0], "0044-03-15 BC / 0044-03-15 10:00:00 BC / 0044-03-15 10:53:28+00:53:28 BC");
    EXPECT_TRUE(r.lines[1].startsWith("refused: ") && r.lines[1].contains("0044-03-15 BC") &&
                r.lines[1].contains("GetFieldAsString"))
        << r.text();
    EXPECT_EQ(r.lines[2], "refused as a number");
    EXPECT_EQ(r.lines[3], "infinity / -infinity / infinity");
    EXPECT_TRUE(r.lines[4].startsWith("refused: ") && r.lines[4].contains("infinity")) << r.text();
    EXPECT_EQ(r.lines.mid(5).join('\n').toStdString(),
              Lines({"refused as a number", "copies applied", "no key applied",
                     "1 0044-03-15 BC 0044-03-15 10:00:00 BC 0044-03-15 10:00:00 BC",
                     "2 infinity -infinity infinity",
                     "3 0044-03-15 BC 0044-03-15 10:00:00 BC 0044-03-15 10:00:00 BC",
                     "4 infinity -infinity infinity", "x1 0044-03-15 BC", "x2 infinity"}));
}

// Money of a server whose lc_monetary is Russian ("-1 234,56 ₽") reads as
// its number, is copied, and is matched and written as that number.
TEST_P(EdgeValues, MoneyOfARussianServerReadsAsItsNumber) {
    auto r = run(script(QStringLiteral(R"(
  q := CREATESQL(c, oSQLClientDataSet, 'Q');
  SetSQLText(q, 'select * from MO order by ID'); Open(q);
  WriteLog(IntToStr(Round(GetFieldAsFloat(q, 'M') * 100)));
  t := CREATESQL(c, oSQLClientDataSet, 'T');
  SetSQLText(t, 'select * from MO order by ID'); Open(t);
  Append(t); SetField(t, 'ID', 2); CopyFields(q, t, 'M=M'); Post(t); Attempt('copy', t);
  Edit(q); SetField(q, 'M', GetField(q, 'M') - 0.44); Post(q); Attempt('change', q);
  Show('select ID || '' '' || M::numeric as S from MO order by ID');
)"),
                        QStringLiteral("alter database sqllibs_writeback set lc_monetary to 'ru_RU.UTF-8';"
                                       "create table MO (ID integer primary key, M money);"
                                       "insert into MO values (1, -1234.56);")));
    ASSERT_EQ(r.compileCode, 0) << r.param.toStdString() << " " << r.text();
    EXPECT_EQ(r.code, 0) << r.param.toStdString();
    EXPECT_EQ(r.text(), Lines({"-123456", "copy applied", "change applied", "1 -1235.00", "2 -1234.56"}));
}

// Under a locale whose decimal separator is a comma, a numeric a double
// cannot hold is stored exactly whether the script writes it with the
// comma or with a point.
TEST_P(EdgeValues, DecimalsWithTheLocalesSeparatorAreStoredExactly) {
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    auto r = run(script(QStringLiteral(R"(
  q := CREATESQL(c, oSQLClientDataSet, 'Q');
  SetSQLText(q, 'select * from NM order by ID'); Open(q);
  Append(q); SetField(q, 'ID', 1); SetField(q, 'N', '12345678901234567890,0123456789'); Post(q);
  Append(q); SetField(q, 'ID', 2); SetField(q, 'N', '12345678901234567890.0123456789'); Post(q);
  Attempt('decimals', q);
  Show('select ID || '' '' || N as S from NM order by ID');
)"),
                        QStringLiteral("create table NM (ID integer primary key, N numeric(30,10));")));
    QLocale::setDefault(saved);
    ASSERT_EQ(r.compileCode, 0) << r.param.toStdString() << " " << r.text();
    EXPECT_EQ(r.code, 0) << r.param.toStdString();
    EXPECT_EQ(r.text(), Lines({"decimals applied", "1 12345678901234567890.0123456789",
                               "2 12345678901234567890.0123456789"}));
}

// The ODBC driver may fetch a statement's rows a few at a time through a
// cursor: each fetch brings the server's texts of its rows, and every row
// reads as its instant, the earlier of two of a reading too (rows 1 and 3
// hold Berlin's two instants of 02:30), so each is matched when written
// back.
TEST_F(WriteBackScripts, OdbcRowsFetchedThroughACursorKeepTheirInstants) {
    const MachineZone zone("Europe/Berlin");
    odbcOptions = QStringLiteral("UseDeclareFetch=1;Fetch=2");
    auto r = run(script(true, QStringLiteral(R"(
  q := CREATESQL(c, oSQLClientDataSet, 'Q');
  SetSQLText(q, 'select * from TZF order by ID'); Open(q);
  while not EOF(q) do begin
    Edit(q); SetField(q, 'AT', GetField(q, 'AT') + 1); Post(q); Next(q);
  end;
  Attempt('a day later', q);
  Show('select ID || '' '' || (AT at time zone ''UTC'') as S from TZF order by ID');
)"),
                        "dtADO",
                        QStringLiteral("create table TZF (ID integer primary key, AT timestamptz);"
                                       "insert into TZF select g, timestamptz '2024-10-27 00:00:00+00' + "
                                       "g * interval '30 minutes' from generate_series(1, 5) g;")));
    ASSERT_EQ(r.compileCode, 0) << r.param.toStdString() << " " << r.text();
    EXPECT_EQ(r.code, 0) << r.param.toStdString();
    EXPECT_EQ(r.text(), Lines({"a day later applied", "1 2024-10-28 01:30:00", "2 2024-10-28 01:00:00",
                               "3 2024-10-28 01:30:00", "4 2024-10-28 02:00:00", "5 2024-10-28 02:30:00"}));
}

} // namespace

INSTANTIATE_TEST_SUITE_P(Kinds, EdgeValues, ::testing::ValuesIn(kKinds), kindName);
