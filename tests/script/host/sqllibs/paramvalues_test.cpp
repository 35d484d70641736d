// Values bound to the parameters of statements on PostgreSQL, through
// every kind of connection that reaches it: every selector of SetParam and
// SetParamAs into every column type the program reads, whatever time zone
// and money format the script's own SQL gave its session; a server or a
// session whose money has other decimals or other separators; decimals a
// double would round. Each value is stored as it was given, or the
// statement is refused: never another value with success.
#include "writebackscripts.h"

#include "support/machinezone.h"
#include "support/pgserver.h"

#include <QDateTime>
#include <QLocale>
#include <array>
#include <map>

using tamsel::test::kindName;
using tamsel::test::kKinds;
using tamsel::test::Lines;
using tamsel::test::MachineZone;
using tamsel::test::PgServer;
using tamsel::test::WriteBackKinds;
using tamsel::test::WriteBackScripts;

namespace {

constexpr char kDatabase[] = "sqllibs_writeback";

// The columns, and how the server's own session shows what each holds: a
// time stamp with a zone as its instant in UTC, money and numerics as
// their numbers, bytes in hex.
struct Column {
    const char* name;
    const char* type;
    const char* shown;
};
const Column kColumns[] = {
    {"D", "date", "D::text"},
    {"TM", "time", "TM::text"},
    {"TT", "timetz", "TT::text"},
    {"TS", "timestamp", "TS::text"},
    {"TZ", "timestamptz", "(TZ at time zone 'UTC')::text"},
    {"IV", "interval", "IV::text"},
    {"M", "money", "M::numeric::text"},
    {"N", "numeric(30,10)", "N::text"},
    {"F4", "float4", "F4::text"},
    {"F8", "float8", "F8::text"},
    {"I2", "int2", "I2::text"},
    {"I4", "int4", "I4::text"},
    {"I8", "int8", "I8::text"},
    {"B", "bool", "B::text"},
    {"TX", "text", "TX"},
    {"BY", "bytea", "encode(BY, 'hex')"},
};
constexpr int kColumnCount = int(sizeof(kColumns) / sizeof(kColumns[0]));

// A value given to parameter V, and what each column (in the order above)
// holds when the value is stored as given: "-" where the column cannot
// hold it, and the statement must be refused. "%z" stands for the
// machine's offset now (a time of day alone takes it into a `timetz`).
// The machine is in Berlin: +01 in winter, +02 in summer.
struct Case {
    const char* call;
    std::array<const char*, kColumnCount> stored;
};
// clang-format off
const Case kCases[] = {
    // A script's date number (31.03.2024 03:00) is a number: a date-time
    // says it is one by its selector. A number with three decimals (money
    // has two).
    {"SetParam(q, 'V', EncodeDate(2024, 3, 31) + EncodeTime(3, 0, 0, 0))",
     {"-", "-", "-", "-", "-", "-", "-", "45382.125", "45382.125", "45382.125", "-", "-", "-", "-", "45382.125",
      "-"}},
    {"SetParam(q, 'V', 42)",
     {"-", "-", "-", "-", "-", "-", "42", "42", "42", "42", "42", "42", "42", "-", "42", "-"}},
    {"SetParam(q, 'V', 'abc')",
     {"-", "-", "-", "-", "-", "-", "-", "-", "-", "-", "-", "-", "-", "-", "abc", "616263"}},
    {"SetParam(q, 'V', True)",
     {"-", "-", "-", "-", "-", "-", "-", "-", "-", "-", "-", "-", "-", "true", "true", "-"}},
    {"SetParam(q, 'V', '1 day 02:00:00')",
     {"-", "-", "-", "-", "-", "1 day 02:00:00", "-", "-", "-", "-", "-", "-", "-", "-", "1 day 02:00:00",
      "31206461792030323a30303a3030"}},
    // A date-time text in the program's own form (the server would read
    // 01.02 as the 2nd of January).
    {"SetParam(q, 'V', '01.02.2024 13:00')",
     {"2024-02-01", "13:00:00", "13:00:00+01", "2024-02-01 13:00:00", "2024-02-01 12:00:00", "-", "-", "-",
      "-", "-", "-", "-", "-", "-", "01.02.2024 13:00", "30312e30322e323032342031333a3030"}},
    {"SetParamAs(q, 'V', 1234.5, vAsString)",
     {"-", "-", "-", "-", "-", "-", "1234.5", "1234.5", "1234.5", "1234.5", "-", "-", "-", "-", "1234.5",
      "313233342e35"}},
    {"SetParamAs(q, 'V', 42, vAsInteger)",
     {"-", "-", "-", "-", "-", "-", "42", "42", "42", "42", "42", "42", "42", "-", "42", "-"}},
    {"SetParamAs(q, 'V', 1234.57, vAsFloat)",
     {"-", "-", "-", "-", "-", "-", "1234.57", "1234.57", "1234.57", "1234.57", "-", "-", "-", "-", "1234.57", "-"}},
    {"SetParamAs(q, 'V', 1234.57, vAsCurrency)",
     {"-", "-", "-", "-", "-", "-", "1234.57", "1234.57", "1234.57", "1234.57", "-", "-", "-", "-", "1234.57", "-"}},
    // The date-time's date into a date, its time of day into a time.
    {"SetParamAs(q, 'V', EncodeDate(2024, 1, 15) + EncodeTime(13, 0, 0, 0), vAsDateTime)",
     {"2024-01-15", "13:00:00", "13:00:00+01", "2024-01-15 13:00:00", "2024-01-15 12:00:00", "-", "-", "-",
      "-", "-", "-", "-", "-", "-", "2024-01-15 13:00:00", "-"}},
    // The first hour of summer time, 31.03.2024 03:00.
    {"SetParamAs(q, 'V', EncodeDate(2024, 3, 31) + EncodeTime(3, 0, 0, 0), vAsDateTime)",
     {"2024-03-31", "03:00:00", "03:00:00+02", "2024-03-31 03:00:00", "2024-03-31 01:00:00", "-", "-", "-",
      "-", "-", "-", "-", "-", "-", "2024-03-31 03:00:00", "-"}},
    {"SetParamAs(q, 'V', EncodeDate(2024, 1, 15), vAsDate)",
     {"2024-01-15", "-", "-", "2024-01-15 00:00:00", "2024-01-14 23:00:00", "-", "-", "-", "-", "-", "-",
      "-", "-", "-", "2024-01-15", "-"}},
    {"SetParamAs(q, 'V', EncodeTime(13, 14, 15, 0), vAsTime)",
     {"-", "13:14:15", "13:14:15%z", "-", "-", "-", "-", "-", "-", "-", "-", "-", "-", "-", "13:14:15", "-"}},
    {"SetParamAs(q, 'V', 'abc', vAsBlob)",
     {"-", "-", "-", "-", "-", "-", "-", "-", "-", "-", "-", "-", "-", "-", "abc", "616263"}},
    {"SetParamAs(q, 'V', 'Привет', vAsMemo)",
     {"-", "-", "-", "-", "-", "-", "-", "-", "-", "-", "-", "-", "-", "-", "Привет", "d09fd180d0b8d0b2d0b5d182"}},
    {"SetParamAs(q, 'V', '12345678901234567890.0123456789', vAsBCD)",
     {"-", "-", "-", "-", "-", "-", "-", "12345678901234567890.0123456789", "1.2345679e+19",
      "1.2345678901234567e+19", "-", "-", "-", "-", "12345678901234567890.0123456789", "-"}},
    {"SetParamAs(q, 'V', True, vAsBoolean)",
     {"-", "-", "-", "-", "-", "-", "-", "-", "-", "-", "-", "-", "-", "true", "true", "-"}},
};
// clang-format on
constexpr int kCaseCount = int(sizeof(kCases) / sizeof(kCases[0]));

// What the script's own SQL sets in its session before it binds: nothing
// (the database's money is German: "1.234,57 €"), another zone and a
// Russian money format ("1 234,57 ₽"), or another zone and money without
// decimals (Japanese: "￥1,235"), which stores only whole numbers as given.
struct Session {
    const char* name;
    const char* sql;
    const char* monetary; // the lc_monetary the stored money is read in
};
const Session kSessions[] = {
    {"asTheServerHasIt", "", "de_DE.UTF-8"},
    {"zoneAndRussianMoney", "set time zone 'America/New_York'; set lc_monetary to 'ru_RU.UTF-8'", "ru_RU.UTF-8"},
    {"zoneAndMoneyWithoutDecimals", "set time zone 'Asia/Tokyo'; set lc_monetary to 'ja_JP.UTF-8'", "ja_JP.UTF-8"},
};

void PrintTo(const Session& s, std::ostream* os) { *os << s.name; }

class ParamValues : public WriteBackScripts,
                    public ::testing::WithParamInterface<std::tuple<tamsel::test::Kind, Session>> {};

// A number's text without the zeros its scale adds ("42.00" is 42).
QString withoutScale(QString n) {
    if (n.contains(QLatin1Char('.')) && !n.contains(QLatin1Char('e'))) {
        while (n.endsWith(QLatin1Char('0')))
            n.chop(1);
        if (n.endsWith(QLatin1Char('.')))
            n.chop(1);
    }
    return n;
}

TEST_P(ParamValues, EverySelectorIntoEveryColumnIsStoredAsGivenOrRefused) {
    const MachineZone zone("Europe/Berlin");
    const auto& [kind, session] = GetParam();
    QString setUp = QStringLiteral("alter database %1 set lc_monetary to 'de_DE.UTF-8';"
                                   "create table P (ID integer primary key")
                        .arg(QLatin1String(kDatabase));
    for (const Column& col : kColumns)
        setUp += QStringLiteral(", %1 %2").arg(QLatin1String(col.name), QLatin1String(col.type));
    setUp += QStringLiteral(");");
    QString body = QStringLiteral("  q := CREATESQL(c, oSQLDataSet, 'Q');\n");
    for (const QString& statement : QString::fromLatin1(session.sql).split(';', Qt::SkipEmptyParts))
        body += QStringLiteral("  ExecSQL('%1', c);\n").arg(statement.trimmed().replace('\'', "''"));
    for (int k = 0; k < kCaseCount; ++k)
        for (int col = 0; col < kColumnCount; ++col)
            body += QStringLiteral("  SetSQLText(q, 'insert into P (ID, %1) values (:ID, :V)'); "
                                   "SetParamAsInt(q, 'ID', %2); %3; Cell(q, %2);\n")
                        .arg(QLatin1String(kColumns[col].name))
                        .arg(k * 100 + col)
                        .arg(QString::fromUtf8(kCases[k].call));
    const QString routines = QStringLiteral(R"(procedure Cell(ds, id: integer);
begin
  try Execute(ds); WriteLog(IntToStr(id) + ' stored');
  except WriteLog(IntToStr(id) + ' refused: ' + GetLastErrorAsString);
  end;
end;)");
    auto r = run(WriteBackScripts::script(true, body, kind.driverType, setUp, routines));
    ASSERT_EQ(r.compileCode, 0) << r.param.toStdString() << " " << r.text();
    ASSERT_EQ(r.code, 0) << r.param.toStdString() << "\n" << r.text();

    // What a session of the server's own holds, in the money format the
    // script's session had.
    QStringList shown;
    for (const Column& col : kColumns)
        shown << QString::fromLatin1(col.shown);
    QString out;
    ASSERT_TRUE(PgServer::instance().psql(
        QLatin1String(kDatabase),
        QStringLiteral("set lc_monetary to '%1'; select ID || '|' || coalesce(%2) from P order by ID")
            .arg(QLatin1String(session.monetary), shown.join(',')),
        &out))
        << out.toStdString();
    std::map<int, QString> held;
    for (const QString& line : out.split('\n', Qt::SkipEmptyParts))
        held[line.section('|', 0, 0).toInt()] = line.section('|', 1);
    std::map<int, QString> refusals;
    for (const QString& line : r.lines)
        if (line.section(' ', 1, 1) == QLatin1String("refused:"))
            refusals[line.section(' ', 0, 0).toInt()] = line.section(' ', 2);

    const int offsetNow = QDateTime::currentDateTime().offsetFromUtc() / 3600;
    const bool wholeMoney = QLatin1String(session.monetary) == QLatin1String("ja_JP.UTF-8");
    QStringList wrong;
    for (int k = 0; k < kCaseCount; ++k)
        for (int col = 0; col < kColumnCount; ++col) {
            const int id = k * 100 + col;
            QString expected = QString::fromUtf8(kCases[k].stored[size_t(col)]);
            expected.replace(QLatin1String("%z"), QStringLiteral("+%1").arg(offsetNow, 2, 10, QLatin1Char('0')));
            const bool money = QLatin1String(kColumns[col].name) == QLatin1String("M");
            if (money && wholeMoney && expected.contains('.'))
                expected = QStringLiteral("-");
            const bool stored = held.count(id) > 0;
            QString got = stored ? held[id] : QStringLiteral("refused (%1)").arg(refusals[id]);
            if (stored && (money || QLatin1String(kColumns[col].name) == QLatin1String("N")))
                got = withoutScale(got);
            const bool right = expected == QLatin1String("-") ? !stored : got == expected;
            if (!right)
                wrong << QStringLiteral("%1 into %2: %3, expected %4")
                             .arg(QString::fromUtf8(kCases[k].call), QLatin1String(kColumns[col].type), got,
                                  expected == QLatin1String("-") ? QStringLiteral("a refusal") : expected);
        }
    EXPECT_TRUE(wrong.isEmpty()) << wrong.join('\n').toStdString();
}

std::string sessionName(const ::testing::TestParamInfo<std::tuple<tamsel::test::Kind, Session>>& i) {
    return std::string(std::get<0>(i.param).driverType) + "_" + std::get<1>(i.param).name;
}

INSTANTIATE_TEST_SUITE_P(KindsAndSessions, ParamValues,
                         ::testing::Combine(::testing::ValuesIn(kKinds), ::testing::ValuesIn(kSessions)), sessionName);

class ParamMoney : public WriteBackKinds {};

// Money read on a server whose lc_monetary is Russian, after the script
// has set a format without decimals: the number read cannot be written as
// the session has money now, by CopyFields, SetField or a parameter
// alike, and nothing is stored; money read now is the session's number.
TEST_P(ParamMoney, MoneyIsReadAndWrittenAsTheSessionHasItNow) {
    auto r = run(script(QStringLiteral(R"(
  q := CREATESQL(c, oSQLClientDataSet, 'Q');
  SetSQLText(q, 'select * from MO order by ID'); Open(q);
  WriteLog(GetFieldAsString(q, 'M'));
  ExecSQL('set lc_monetary to ''ja_JP.UTF-8''', c);
  t := CREATESQL(c, oSQLClientDataSet, 'T');
  SetSQLText(t, 'select * from MO where ID = 2'); Open(t);
  Edit(t); CopyFields(q, t, 'M=M'); Post(t); Attempt('copy', t);
  Edit(t); SetField(t, 'M', GetField(q, 'M')); Post(t); Attempt('set field', t);
  p := CREATESQL(c, oSQLDataSet, 'P');
  SetSQLText(p, 'update MO set M = :M where ID = 3'); SetParam(p, 'M', GetField(q, 'M'));
  try Execute(p); WriteLog('parameter stored'); except WriteLog('parameter refused'); end;
  Close(q); Open(q); WriteLog(GetFieldAsString(q, 'M'));
  ExecSQL('reset lc_monetary', c);
  Close(q); Open(q); WriteLog(GetFieldAsString(q, 'M'));
  Show('select ID || '' '' || M::numeric as S from MO order by ID');
)"),
                        QStringLiteral("alter database sqllibs_writeback set lc_monetary to 'ru_RU.UTF-8';"
                                       "create table MO (ID integer primary key, M money);"
                                       "insert into MO values (1, 1234.57), (2, 0), (3, 0);")));
    ASSERT_EQ(r.compileCode, 0) << r.param.toStdString() << " " << r.text();
    EXPECT_EQ(r.code, 0) << r.param.toStdString();
    ASSERT_GE(r.lines.size(), 4) << r.text();
    EXPECT_TRUE(r.lines[1].startsWith("copy failed: ") && r.lines[1].contains("lc_monetary")) << r.text();
    EXPECT_TRUE(r.lines[2].startsWith("set field failed: ") && r.lines[2].contains("lc_monetary")) << r.text();
    EXPECT_EQ(r.lines.mid(3).join('\n').toStdString(),
              Lines({"parameter refused", "123457", "1234.57", "1 1234.57", "2 0.00", "3 0.00"}));
    EXPECT_EQ(r.lines[0], "1234.57");
}

// A BCD given as a text with more digits than a double holds is bound
// exactly, with the locale's decimal comma as with a point.
TEST_P(ParamMoney, BcdTextsAreBoundExactly) {
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    auto r = run(script(QStringLiteral(R"(
  p := CREATESQL(c, oSQLDataSet, 'P');
  SetSQLText(p, 'insert into NM values (:ID, :N)');
  SetParamAsInt(p, 'ID', 1); SetParamAs(p, 'N', '12345678901234567890,0123456789', vAsBCD); Execute(p);
  SetParamAsInt(p, 'ID', 2); SetParamAs(p, 'N', '-0.0000000001', vAsBCD); Execute(p);
  SetParamAsInt(p, 'ID', 3); SetParamAs(p, 'N', 1.23456789, vAsBCD); Execute(p);
  Show('select ID || '' '' || N as S from NM order by ID');
)"),
                        QStringLiteral("create table NM (ID integer primary key, N numeric(30,10));")));
    QLocale::setDefault(saved);
    ASSERT_EQ(r.compileCode, 0) << r.param.toStdString() << " " << r.text();
    EXPECT_EQ(r.code, 0) << r.param.toStdString();
    EXPECT_EQ(r.text(), Lines({"1 12345678901234567890.0123456789", "2 -0.0000000001", "3 1.2345678900"}));
}

INSTANTIATE_TEST_SUITE_P(Kinds, ParamMoney, ::testing::ValuesIn(kKinds), kindName);

} // namespace
