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
    // ISO texts, basic and extended, read as the date-times they spell.
    {"SetParamAs(q, 'V', '20241231T134500', vAsDateTime)",
     {"2024-12-31", "13:45:00", "13:45:00+01", "2024-12-31 13:45:00", "2024-12-31 12:45:00", "-", "-", "-",
      "-", "-", "-", "-", "-", "-", "2024-12-31 13:45:00", "-"}},
    {"SetParamAs(q, 'V', '20241231', vAsDate)",
     {"2024-12-31", "-", "-", "2024-12-31 00:00:00", "2024-12-30 23:00:00", "-", "-", "-", "-", "-", "-",
      "-", "-", "-", "2024-12-31", "-"}},
    {"SetParamAs(q, 'V', '134500', vAsTime)",
     {"-", "13:45:00", "13:45:00%z", "-", "-", "-", "-", "-", "-", "-", "-", "-", "-", "-", "13:45:00", "-"}},
    {"SetParamAs(q, 'V', 'abc', vAsBlob)",
     {"-", "-", "-", "-", "-", "-", "-", "-", "-", "-", "-", "-", "-", "-", "abc", "616263"}},
    // A text with a character above U+00FF goes as its UTF-8 bytes; one of
    // characters up to U+00FF maps each character to its byte.
    {"SetParamAs(q, 'V', 'я', vAsBlob)",
     {"-", "-", "-", "-", "-", "-", "-", "-", "-", "-", "-", "-", "-", "-", "я", "d18f"}},
    {"SetParamAs(q, 'V', 'Привет', vAsBlob)",
     {"-", "-", "-", "-", "-", "-", "-", "-", "-", "-", "-", "-", "-", "-", "Привет", "d09fd180d0b8d0b2d0b5d182"}},
    {"SetParamAs(q, 'V', 'é', vAsBlob)",
     {"-", "-", "-", "-", "-", "-", "-", "-", "-", "-", "-", "-", "-", "-", "é", "e9"}},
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

// A script's routine Cell(ds, id): executes ds and writes "ID stored" or
// "ID refused: reason".
const QString kCellRoutine = QStringLiteral(R"(procedure Cell(ds, id: integer);
begin
  try Execute(ds); WriteLog(IntToStr(id) + ' stored');
  except WriteLog(IntToStr(id) + ' refused: ' + GetLastErrorAsString);
  end;
end;)");

// A line of a script's body: the value call gives parameter V of object q
// inserted into column of table with ID id (a refusal by the setter is a
// refusal too).
QString insertLine(const char* table, const QString& column, int id, const QString& call) {
    return QStringLiteral("  SetSQLText(q, 'insert into %1 (ID, %2) values (:ID, :V)'); "
                          "SetParamAsInt(q, 'ID', %3); try %4; Cell(q, %3); "
                          "except WriteLog('%3 refused: ' + GetLastErrorAsString); end;\n")
        .arg(QLatin1String(table), column)
        .arg(id)
        .arg(call);
}

// What the rows of a query of psql's ("ID|value" each) hold, by ID.
std::map<int, QString> heldById(const QString& sql) {
    QString out;
    EXPECT_TRUE(PgServer::instance().psql(QLatin1String(kDatabase), sql, &out)) << out.toStdString();
    std::map<int, QString> held;
    for (const QString& line : out.split('\n', Qt::SkipEmptyParts))
        held[line.section('|', 0, 0).toInt()] = line.section('|', 1);
    return held;
}

// The reasons of the refusals Cell wrote, by ID.
std::map<int, QString> refusalsOf(const QStringList& lines) {
    std::map<int, QString> refusals;
    for (const QString& line : lines)
        if (line.section(' ', 1, 1) == QLatin1String("refused:"))
            refusals[line.section(' ', 0, 0).toInt()] = line.section(' ', 2);
    return refusals;
}

// "coalesce(...)" of the first count columns as psql shows them.
QString shownColumns(int count) {
    QStringList shown;
    for (int col = 0; col < count; ++col)
        shown << QString::fromLatin1(kColumns[col].shown);
    return QStringLiteral("coalesce(%1)").arg(shown.join(','));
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
            body += insertLine("P", QLatin1String(kColumns[col].name), k * 100 + col,
                               QString::fromUtf8(kCases[k].call));
    auto r = run(WriteBackScripts::script(true, body, kind.driverType, setUp, kCellRoutine));
    ASSERT_EQ(r.compileCode, 0) << r.param.toStdString() << " " << r.text();
    ASSERT_EQ(r.code, 0) << r.param.toStdString() << "\n" << r.text();

    // What a session of the server's own holds, in the money format the
    // script's session had.
    std::map<int, QString> held =
        heldById(QStringLiteral("set lc_monetary to '%1'; select ID || '|' || %2 from P order by ID")
                     .arg(QLatin1String(session.monetary), shownColumns(kColumnCount)));
    std::map<int, QString> refusals = refusalsOf(r.lines);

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

// The columns of date and time types: the first of kColumns.
constexpr int kDateColumnCount = 5;

// A date or time text and what the date columns hold when a script binds
// it: psql's reading of the same text (nullptr), or, where the program
// reads it by its own date rule, what each column holds ("-": refused).
struct DateText {
    const char* text;
    const char* own[kDateColumnCount];
};
// clang-format off
const DateText kDateTexts[] = {
    {"20241231", {}},
    {"2024-12-31", {}},
    {"20241231T134500", {}},
    {"20241231 134500", {}},
    {"20241231t134500", {}},
    {"20241231T1345", {}},
    {"2024-12-31T13:45:00", {}},
    {"2024-12-31 13:45", {}},
    {"2024-12-31T134500", {}},
    {"20241231 13:45:00.25", {}},
    {"20241231T134500Z", {}},
    {"20241231T134500+0300", {}},
    {"134500", {}},
    {"134500.5", {}},
    {"1345", {}},
    {"13:45", {}},
    {"134500+03", {}},
    {" 20241231 ", {}},
    {"20240230", {}},
    // The program's own form: day.month.year.
    {"31.12.2024", {"2024-12-31", "-", "-", "2024-12-31 00:00:00", "2024-12-30 23:00:00"}},
    {"31.12.2024 13:45", {"2024-12-31", "13:45:00", "13:45:00+01", "2024-12-31 13:45:00", "2024-12-31 12:45:00"}},
    // Numbers that are no ISO date: a two-digit year the server reads by
    // its own century rule, a date number.
    {"241231", {"-", "-", "-", "-", "-"}},
    {"45382", {"-", "-", "-", "-", "-"}},
};
// clang-format on

class ParamDateTexts : public WriteBackKinds {};

// A date or time text bound to a parameter of every date and time type by
// SetParam and by SetParamAs as a text or a memo: an ISO text, basic or
// extended, with or without a time ("T", "t" or a blank before it), is
// stored as psql stores the same text in the machine's zone, and refused
// where psql refuses it; the program's own form is read by its date rule.
TEST_P(ParamDateTexts, IsoTextsAreStoredAsPsqlStoresThem) {
    const MachineZone zone("Europe/Berlin");
    QString columns;
    for (int col = 0; col < kDateColumnCount; ++col)
        columns += QStringLiteral(", %1 %2").arg(QLatin1String(kColumns[col].name), QLatin1String(kColumns[col].type));
    const QString setUp = QStringLiteral("create table DT (ID integer primary key%1); create table PS (ID integer "
                                         "primary key%1);")
                              .arg(columns);
    const char* const selectors[] = {"SetParam(q, 'V', '%1')", "SetParamAs(q, 'V', '%1', vAsString)",
                                     "SetParamAs(q, 'V', '%1', vAsMemo)"};
    const char* const selectorNames[] = {"SetParam", "vAsString", "vAsMemo"};
    constexpr int kTextCount = int(sizeof(kDateTexts) / sizeof(kDateTexts[0]));
    QString body = QStringLiteral("  q := CREATESQL(c, oSQLDataSet, 'Q');\n");
    QString psql = QStringLiteral("set time zone 'Europe/Berlin';\n");
    for (int k = 0; k < kTextCount; ++k)
        for (int col = 0; col < kDateColumnCount; ++col) {
            const QString name = QLatin1String(kColumns[col].name);
            const QString text = QString::fromUtf8(kDateTexts[k].text);
            for (int s = 0; s < 3; ++s)
                body += insertLine("DT", name, (k * 10 + col) * 10 + s, QString::fromLatin1(selectors[s]).arg(text));
            psql += QStringLiteral("do $$ begin insert into PS (ID, %1) values (%2, '%3'); "
                                   "exception when others then null; end $$;\n")
                        .arg(name)
                        .arg(k * 10 + col)
                        .arg(text);
        }
    auto r = run(script(body, setUp, kCellRoutine));
    ASSERT_EQ(r.compileCode, 0) << r.param.toStdString() << " " << r.text();
    ASSERT_EQ(r.code, 0) << r.param.toStdString() << "\n" << r.text();

    QString out;
    ASSERT_TRUE(PgServer::instance().psql(QLatin1String(kDatabase), psql, &out)) << out.toStdString();
    // What each row holds, by id: the value of the one column it was given.
    const QString shown = QStringLiteral("select ID || '|' || %1 from %2 order by ID");
    std::map<int, QString> stored = heldById(shown.arg(shownColumns(kDateColumnCount), QStringLiteral("DT")));
    std::map<int, QString> psqlStored = heldById(shown.arg(shownColumns(kDateColumnCount), QStringLiteral("PS")));
    std::map<int, QString> refusals = refusalsOf(r.lines);
    QStringList wrong;
    for (int k = 0; k < kTextCount; ++k)
        for (int col = 0; col < kDateColumnCount; ++col) {
            const int cell = k * 10 + col;
            QString expected;
            if (kDateTexts[k].own[0])
                expected = QString::fromUtf8(kDateTexts[k].own[col]);
            else
                expected = psqlStored.count(cell) ? psqlStored[cell] : QStringLiteral("-");
            for (int s = 0; s < 3; ++s) {
                const int id = cell * 10 + s;
                const QString got = stored.count(id) ? stored[id] : QStringLiteral("-");
                if (got != expected)
                    wrong << QStringLiteral("%1 '%2' into %3: %4, expected %5")
                                 .arg(QLatin1String(selectorNames[s]),
                                      QString::fromUtf8(kDateTexts[k].text), QLatin1String(kColumns[col].type),
                                      got == QLatin1String("-") ? QStringLiteral("refused (%1)").arg(refusals[id])
                                                                : got,
                                      expected == QLatin1String("-") ? QStringLiteral("a refusal") : expected);
            }
        }
    EXPECT_TRUE(wrong.isEmpty()) << wrong.join('\n').toStdString();
}

// The same texts set into the fields of a row written back: the field
// reads them as the date-times they spell, a date field the date of a
// date-time text, a time field its time of day.
TEST_P(ParamDateTexts, IsoTextsSetIntoFieldsAreWrittenBack) {
    const MachineZone zone("Europe/Berlin");
    auto r = run(script(QStringLiteral(R"(
  t := CREATESQL(c, oSQLClientDataSet, 'T');
  SetSQLText(t, 'select * from DT order by ID'); Open(t);
  Append(t); SetField(t, 'ID', 1); SetField(t, 'D', '20241231'); SetField(t, 'TS', '20241231T134500');
  SetField(t, 'TZ', '20241231 134500'); SetField(t, 'TM', '134500.25'); Post(t);
  Append(t); SetField(t, 'ID', 2); SetField(t, 'D', '20241231T134500'); SetField(t, 'TS', '20241231');
  SetField(t, 'TZ', '2024-12-31T134500Z'); SetField(t, 'TM', '1345'); Post(t);
  ApplyUpdates(t);
  First(t); Edit(t); SetField(t, 'D', '20250101'); SetField(t, 'TM', '20241231 090000'); Post(t); ApplyUpdates(t);
  Show('select ID || '' '' || D || '' '' || TM || '' '' || TS || '' '' || (TZ at time zone ''UTC'') as S ' +
       'from DT order by ID');
)"),
                        QStringLiteral("create table DT (ID integer primary key, D date, TM time(2), TS timestamp, "
                                       "TZ timestamptz);")));
    ASSERT_EQ(r.compileCode, 0) << r.param.toStdString() << " " << r.text();
    EXPECT_EQ(r.code, 0) << r.param.toStdString();
    EXPECT_EQ(r.text(), Lines({"1 2025-01-01 09:00:00 2024-12-31 13:45:00 2024-12-31 12:45:00",
                               "2 2024-12-31 13:45:00 2024-12-31 00:00:00 2024-12-31 13:45:00"}));
}

INSTANTIATE_TEST_SUITE_P(Kinds, ParamDateTexts, ::testing::ValuesIn(kKinds), kindName);

class ParamBlobTexts : public WriteBackKinds {};

// A text given as a blob through every kind of parameter the connection's
// SQL objects have (the variables of its own layer's query, which a blob
// declares, and a dbExpress query's by name and by number) is the bytes a
// text written into bytes is: a character above U+00FF makes them UTF-8,
// never cut to its low byte; into a text column it is the text again.
TEST_P(ParamBlobTexts, CharactersAboveU00FFGoAsUtf8) {
    auto r = run(script(QStringLiteral(R"(
  k := CREATESQL(c, oUniQuery, 'U');
  SetSQLText(k, 'insert into BL (ID, B, T) values (:ID, :B, :T)');
  SetParam(k, 'ID', 1); SetParamAs(k, 'B', 'Привет', vAsBlob); SetParamAs(k, 'T', 'я', vAsBlob); Execute(k);
  p := CREATESQL(c, oSQLDataSet, 'P');
  SetSQLText(p, 'insert into BL (ID, B, T) values (:ID, :B, :T)');
  SetParamAsInt(p, 'ID', 2); SetParamByNumberAs(p, 1, 'я', vAsBlob); SetParamByNumberAs(p, 2, 'Привет', vAsBlob);
  Execute(p);
  SetParamAsInt(p, 'ID', 3); SetParamAs(p, 'B', 'é' + Chr(0) + 'ÿ', vAsBlob); SetParamAs(p, 'T', 'é', vAsBlob);
  Execute(p);
  Show('select ID || '' '' || encode(B, ''hex'') || '' '' || T as S from BL order by ID');
)"),
                        QStringLiteral("create table BL (ID integer primary key, B bytea, T text);")));
    ASSERT_EQ(r.compileCode, 0) << r.param.toStdString() << " " << r.text();
    EXPECT_EQ(r.code, 0) << r.param.toStdString();
    EXPECT_EQ(r.text(), Lines({"1 d09fd180d0b8d0b2d0b5d182 я", "2 d18f Привет", "3 e900ff é"}));
}

INSTANTIATE_TEST_SUITE_P(Kinds, ParamBlobTexts, ::testing::ValuesIn(kKinds), kindName);

class ParamEmptyTexts : public WriteBackKinds {};

// An empty text given to a parameter stores Null, the classic layers' rule,
// however it is given (SetParam of the connection's own kind of query and
// of a dbExpress query, by name or number, SetParamAs as a text or a memo, a
// text a routine made empty), and so does SetField(''); ParIsNull answers
// True for such a parameter, as for one set to Null.
TEST_P(ParamEmptyTexts, StoreNullAndParIsNullSaysSo) {
    auto r = run(script(QStringLiteral(R"(
  k := CREATESQL(c, oUniQuery, 'U');
  SetSQLText(k, 'insert into E (ID, V) values (:ID, :V)');
  SetParam(k, 'ID', 1); SetParam(k, 'V', ''); Note(k, 1);
  p := CREATESQL(c, oSQLDataSet, 'P');
  SetSQLText(p, 'insert into E (ID, V) values (:ID, :V)');
  SetParamAsInt(p, 'ID', 2); SetParam(p, 'V', ''); Note(p, 2);
  SetParamAsInt(p, 'ID', 3); SetParamAs(p, 'V', '', vAsString); Note(p, 3);
  SetParamAsInt(p, 'ID', 4); SetParamAs(p, 'V', '', vAsMemo); Note(p, 4);
  SetParamAsInt(p, 'ID', 5); SetParamByNumber(p, 1, ''); Note(p, 5);
  SetParamAsInt(p, 'ID', 6); SetParam(p, 'V', Emptied); Note(p, 6);
  SetParamAsInt(p, 'ID', 7); SetParam(p, 'V', 'x'); Note(p, 7);
  SetParamAsInt(p, 'ID', 9); SetParamByNumberAs(p, 1, UpperCase(''), vAsMemo); Note(p, 9);
  t := CREATESQL(c, oSQLClientDataSet, 'T');
  SetSQLText(t, 'select * from E where ID = 0'); Open(t);
  Append(t); SetField(t, 'ID', 8); SetField(t, 'V', ''); Post(t); ApplyUpdates(t);
  Show('select ID || '' '' || coalesce(''"'' || V || ''"'', ''null'') as S from E order by ID');
)"),
                        QStringLiteral("create table E (ID integer primary key, V text);"),
                        QStringLiteral(R"(function Emptied: string;
var s: string;
begin
  s := 'ab'; Delete(s, 1, 2); Result := s;
end;
procedure Note(ds, id: integer);
begin
  if ParIsNull(ds, 'V') then WriteLog(IntToStr(id) + ' ParIsNull') else WriteLog(IntToStr(id) + ' not ParIsNull');
  Execute(ds);
end;)")));
    ASSERT_EQ(r.compileCode, 0) << r.param.toStdString() << " " << r.text();
    ASSERT_EQ(r.code, 0) << r.param.toStdString() << "\n" << r.text();
    EXPECT_EQ(r.text(), Lines({"1 ParIsNull", "2 ParIsNull", "3 ParIsNull", "4 ParIsNull", "5 ParIsNull",
                               "6 ParIsNull", "7 not ParIsNull", "9 ParIsNull", "1 null", "2 null", "3 null",
                               "4 null", "5 null", "6 null", "7 \"x\"", "8 null", "9 null"}));
}

INSTANTIATE_TEST_SUITE_P(Kinds, ParamEmptyTexts, ::testing::ValuesIn(kKinds), kindName);

class ParamMoney : public WriteBackKinds {
protected:
    void storesTextsByTheNumberRule(const char* monetary);
};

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

// A text bound into money is read by the program's number rule (the
// machine's decimal separator or a point, no group separators) and checked
// as a number is, never read by the server's lc_monetary: on a database
// whose money is German ("1.234,57 €", which would round "1234,567") and one
// whose money is C (which would take "123,45" for 12345), through every kind
// of parameter a connection's SQL objects have (SetParam of a query of the
// connection's own layer, SetParamAs as a text) and a field written back.
void ParamMoney::storesTextsByTheNumberRule(const char* monetary) {
    const bool comma = QLocale().decimalPoint() == QLatin1String(",");
    struct Text {
        const char* text;
        const char* stored; // "-": refused
    };
    const Text texts[] = {
        {"1234,567", "-"},
        {"123,45", comma ? "123.45" : "-"},
        {"-0,5", comma ? "-0.5" : "-"},
        {"1234.567", "-"},
        {"123.45", "123.45"},
        {"12", "12"},
        {"1.234,56", "-"},
        {"1 234,56", "-"},
        {"1234,57 €", "-"},
    };
    QString body = QStringLiteral("  k := CREATESQL(c, oUniQuery, 'U');\n"
                                  "  p := CREATESQL(c, oSQLDataSet, 'P');\n"
                                  "  t := CREATESQL(c, oSQLClientDataSet, 'T');\n"
                                  "  SetSQLText(t, 'select * from MT where ID = 0'); Open(t);\n");
    int id = 0;
    for (const Text& x : texts) {
        const QString text = QString::fromUtf8(x.text);
        body += QStringLiteral("  SetSQLText(k, 'insert into MT values (:ID, :M)'); SetParam(k, 'ID', %1); "
                               "SetParam(k, 'M', '%2'); Cell(k, %1);\n"
                               "  SetSQLText(p, 'insert into MT values (:ID, :M)'); SetParamAsInt(p, 'ID', %3); "
                               "SetParamAs(p, 'M', '%2', vAsString); Cell(p, %3);\n"
                               "  try Append(t); SetField(t, 'ID', %4); SetField(t, 'M', '%2'); Post(t); "
                               "ApplyUpdates(t); WriteLog('%4 stored'); "
                               "except WriteLog('%4 refused: ' + GetLastErrorAsString); CancelUpdates(t); end;\n")
                    .arg(id + 1)
                    .arg(text)
                    .arg(id + 2)
                    .arg(id + 3);
        id += 10;
    }
    auto r = run(script(body,
                        QStringLiteral("alter database sqllibs_writeback set lc_monetary to '%1';"
                                       "create table MT (ID integer primary key, M money);")
                            .arg(QLatin1String(monetary)),
                        kCellRoutine));
    ASSERT_EQ(r.compileCode, 0) << r.param.toStdString() << " " << r.text();
    ASSERT_EQ(r.code, 0) << r.param.toStdString() << "\n" << r.text();
    std::map<int, QString> held = heldById(QStringLiteral("select ID || '|' || M::numeric from MT order by ID"));
    for (auto& [id, value] : held)
        value = withoutScale(value);
    QStringList wrong;
    id = 0;
    for (const Text& x : texts) {
        for (int path = 1; path <= 3; ++path) {
            const QString got = held.count(id + path) ? held[id + path] : QStringLiteral("-");
            if (got != QLatin1String(x.stored))
                wrong << QStringLiteral("'%1' by path %2: %3, expected %4")
                             .arg(QString::fromUtf8(x.text))
                             .arg(path)
                             .arg(got, QLatin1String(x.stored));
        }
        id += 10;
    }
    EXPECT_TRUE(wrong.isEmpty()) << wrong.join('\n').toStdString() << "\n" << r.text();
}

TEST_P(ParamMoney, TextsAreReadByTheProgramsNumberRuleUnderGermanMoney) {
    storesTextsByTheNumberRule("de_DE.UTF-8");
}

TEST_P(ParamMoney, TextsAreReadByTheProgramsNumberRuleUnderCMoney) {
    storesTextsByTheNumberRule("C");
}

INSTANTIATE_TEST_SUITE_P(Kinds, ParamMoney, ::testing::ValuesIn(kKinds), kindName);

} // namespace
