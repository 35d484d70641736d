// The number texts the program writes (FloatToStr, Str, GetFieldAsString,
// IniWriteFloat, a file written on another machine) read back through every
// reader of script and file texts, under the machine's own locale: the test
// program runs these tests once more under de_DE, which groups digits with a
// point, and under uk_UA, which groups them with a blank (tests/CMakeLists.txt).
// A point is the decimal point in every locale, except where the locale
// groups digits with a point and the text has the shape of a grouped whole
// number; the locale's own separator reads too, and group separators are
// never read. Every writer's text, read back by every reader in each locale
// the program is tested in, is the number it shows or is refused.
#include "hostfixture.h"

#include "base/floattext.h"
#include "base/numbertext.h"
#include "script/engine/script_utils.h"
#include "script/host/lib_system.h"

#include <QFile>
#include <QLocale>

#include <cmath>

namespace tamsel::test {
namespace {

TEST_P(HostDbTest, NumberTextsTheProgramWritesReadBackUnderTheMachinesLocale) {
    // An ini file written under C on another machine.
    const QString iniFile = dir.filePath("numbers.ini");
    QFile f(iniFile);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("[Main]\nX=1.5\nY=1.500\n");
    f.close();
    exec("create table T_NUM (ID integer, T varchar(20), R double precision)");
    exec("insert into T_NUM (ID, T) values (1, '1.5')");
    run(QStringLiteral(R"(uses LOG, INIFILES, SQL, SQLDATASET;
var h, q: integer;
procedure Show(what: string; x: double);
begin
  WriteLog(what + ' ' + Str(x, 0, 4));
end;
begin
  Show('FloatToStr', StrToFloat(FloatToStr(2.5)));
  Show('Str', StrToFloat(Str(1234.5, 0, 3)));
  Show('point', StrToFloat('1.50'));
  Show('own separator', StrToFloat(StrExt(2.25, ffFixed, 15, 2)));
  Show('VToFloat', VToFloat('1.5'));
  WriteLog('VToInt ' + IntToStr(VToInt('1.0')));
  h := IniCreate('Numbers', '%1', False, False);
  Show('ini X', IniReadFloat(h, 'Main', 'X', -1));
  Show('ini Y', IniReadFloat(h, 'Main', 'Y', -1));
  IniWriteFloat(h, 'Main', 'Z', 0.1 + 0.2);
  Show('ini Z', IniReadFloat(h, 'Main', 'Z', -1));
  IniFree(h);
  q := CREATESQL(0, oUniQuery, '');
  SetSQLText(q, 'insert into T_NUM (ID, R) values (2, :R)');
  SetParamAs(q, 'R', FloatToStr(1.75), vAsFloat);
  Execute(q);
  SetSQLText(q, 'select T, R from T_NUM order by ID');
  Open(q);
  Show('text column', GetFieldAsFloat(q, 'T'));
  Next(q);
  Show('bound', GetFieldAsFloat(q, 'R'));
  Show('as string', StrToFloat(GetFieldAsString(q, 'R')));
  FreeSQL(q);
end.)")
            .arg(iniFile));
    EXPECT_EQ(output(), (QStringList{"FloatToStr 2.5000", "Str 1234.5000", "point 1.5000", "own separator 2.2500",
                                     "VToFloat 1.5000", "VToInt 1", "ini X 1.5000", "ini Y 1.5000", "ini Z 0.3000",
                                     "text column 1.5000", "bound 1.7500", "as string 1.7500"}))
        << QLocale().name().toStdString() << "\n" << log.Lines.join('\n').toStdString();
    EXPECT_TRUE(ui.shown.empty()) << boxTexts().join('\n').toStdString();
}

// Each number text a script can write (StrExt's forms, VToStr, FloatToStr,
// Str) read back by each reader of script texts (StrToFloat, VToFloat,
// VToInt, GetFieldAsFloat of a text, SetParamAs with vAsFloat) in every
// locale the program is tested in: the number the text shows or a refusal,
// never another number ("1.235", StrExt(1234.5, ffNumber, 15, 0) under de_DE,
// is no 1.235). A real written into an ini file reads back exactly.
TEST_F(HostTest, EveryNumberTextAScriptWritesReadsBackAsItsNumberOrIsRefusedInEveryLocale) {
    const double values[] = {1234.5, 999999, -1234.5, 1.5, 1.234, 0.125, 1234567.891, 1e20};
    struct Writer {
        QString call;      // the script's expression, %1 the value
        int plain;         // the form without groups that shows the same number, -1: the text itself
        int precision, digits;
        bool grouped;      // the text may hold group separators
    };
    const Writer writers[] = {
        {"StrExt(%1, ffGeneral, 15, 0)", base::ffGeneral, 15, 0, false},
        {"StrExt(%1, ffExponent, 5, 2)", base::ffExponent, 5, 2, false},
        {"StrExt(%1, ffFixed, 15, 3)", base::ffFixed, 15, 3, false},
        {"StrExt(%1, ffNumber, 15, 0)", base::ffFixed, 15, 0, true},
        {"StrExt(%1, ffNumber, 15, 2)", base::ffFixed, 15, 2, true},
        {"StrExt(%1, ffCurrency, 15, 2)", base::ffFixed, 15, 2, true},
        {"VToStr(%1)", base::ffGeneral, 15, 0, false},
        {"FloatToStr(%1)", -1, 0, 0, false},
        {"Str(%1, 0, 3)", -1, 0, 0, false},
        {"Str(%1, 0, 2)", -1, 0, 0, false},
    };
    const QString iniFile = dir.filePath("numbers.ini");
    const QLocale saved;
    for (const char* name : {"C", "ru_RU", "de_DE", "it_IT", "uk_UA", "be_BY", "kk_KZ", "en_US", "ar_EG", "fa_IR",
                             "ja_JP"}) {
        const QLocale locale(QString::fromLatin1(name));
        QLocale::setDefault(locale);
        SCOPED_TRACE(name);
        QString calls;
        struct Expected {
            double number;
            bool mayBeRefused;
        };
        std::vector<Expected> expected;
        for (double value : values) {
            const QString literal = QString::number(value, 'g', 17);
            for (const Writer& w : writers) {
                calls += QStringLiteral("  Check(%1);\n").arg(w.call.arg(literal));
                QString plain;
                if (w.plain >= 0)
                    plain = base::FormatFloat(value, w.plain, w.precision, w.digits, QLocale::c());
                else if (w.call.startsWith(QStringLiteral("FloatToStr")))
                    plain = engine::FloatToText(value);
                else
                    plain = host::StrFixed(value, 0, w.call.endsWith(QStringLiteral("3)")) ? 3 : 2);
                const std::optional<double> number = base::TextToFloat(plain, QStringLiteral("."));
                ASSERT_TRUE(number.has_value()) << plain.toStdString();
                expected.push_back({*number, w.grouped});
            }
            calls += QStringLiteral("  IniWriteFloat(h, 'Main', 'X', %1);\n"
                                    "  WriteLog('ini|' + FloatToStr(IniReadFloat(h, 'Main', 'X', -1)));\n")
                         .arg(literal);
        }
        run(QStringLiteral(R"(uses LOG, INIFILES, SQL, SQLDATASET;
var q, h: integer;
procedure Check(s: string);
var line: string;
begin
  line := s;
  try line := line + '|' + FloatToStr(StrToFloat(s)); except line := line + '|-'; end;
  try line := line + '|' + FloatToStr(VToFloat(s)); except line := line + '|-'; end;
  line := line + '|' + IntToStr(VToInt(s));
  Close(q);
  SetSQLText(q, 'select :T as T');
  SetParamAs(q, 'T', s, vAsString);
  Open(q);
  try line := line + '|' + FloatToStr(GetFieldAsFloat(q, 'T')); except line := line + '|-'; end;
  Close(q);
  SetSQLText(q, 'select :R as R');
  try
    SetParamAs(q, 'R', s, vAsFloat);
    Open(q);
    line := line + '|' + FloatToStr(GetFieldAsFloat(q, 'R'));
  except
    line := line + '|-';
  end;
  WriteLog(line);
end;
begin
  q := CREATESQL(0, oUniQuery, '');
  h := IniCreate('Numbers', '%1', False, False);
%2  IniFree(h);
  FreeSQL(q);
end.)")
                .arg(iniFile, calls));
        const QStringList lines = output();
        ASSERT_EQ(lines.size(), qsizetype(expected.size() + std::size(values))) << lines.join('\n').toStdString();
        const bool pointGroups = locale.groupSeparator() == QStringLiteral(".");
        size_t k = 0, v = 0;
        for (const QString& line : lines) {
            const QStringList fields = line.split(u'|');
            if (fields.first() == QStringLiteral("ini")) {
                EXPECT_EQ(fields.at(1), engine::FloatToText(values[v++])) << line.toStdString();
                continue;
            }
            ASSERT_EQ(fields.size(), 6) << line.toStdString();
            const Expected& e = expected.at(k++);
            const QString text = fields.first();
            const bool mayBeRefused = e.mayBeRefused || (pointGroups && base::PointsStandWhereGroupsStand(text));
            const QString number = engine::FloatToText(e.number);
            for (int reader : {1, 2, 4, 5}) {
                if (fields.at(reader) == QStringLiteral("-"))
                    EXPECT_TRUE(mayBeRefused) << "reader " << reader << ": " << line.toStdString();
                else
                    EXPECT_EQ(fields.at(reader), number) << "reader " << reader << ": " << line.toStdString();
            }
            // VToInt: the number rounded, or 0 for a text it refuses.
            if (std::fabs(e.number) < 2e9 && fields.at(3) != QStringLiteral("0"))
                EXPECT_EQ(fields.at(3).toLongLong(), qlonglong(std::nearbyint(e.number))) << line.toStdString();
        }
        EXPECT_TRUE(ui.shown.empty()) << boxTexts().join('\n').toStdString();
    }
    QLocale::setDefault(saved);
}

// Where the locale groups digits with a point, a text of a grouped whole
// number is refused saying why; a point text of any other shape reads.
TEST_F(HostTest, AGroupedTextIsRefusedWhereThePointGroupsDigits) {
    const QLocale saved;
    QLocale::setDefault(QLocale(QStringLiteral("it_IT")));
    run(R"(uses LOG;
procedure TryNumber(s: string);
begin
  try
    WriteLog(s + ' -> ' + FloatToStr(StrToFloat(s)));
  except
    WriteLog(GetLastErrorParam);
  end;
end;
begin
  TryNumber(StrExt(999999, ffNumber, 15, 0));
  TryNumber('1.500');
  TryNumber('1.5');
  TryNumber('1,500');
  TryNumber('0.125');
end.)");
    QLocale::setDefault(saved);
    EXPECT_EQ(output(), (QStringList{"'999.999' не является вещественным числом: неясно, разделяет точка разряды или "
                                     "дробную часть",
                                     "'1.500' не является вещественным числом: неясно, разделяет точка разряды или "
                                     "дробную часть",
                                     "1.5 -> 1.500000000000", "1,500 -> 1.500000000000",
                                     "0.125 -> 0.125000000000"}))
        << log.Lines.join('\n').toStdString();
}

// A text that is no number is refused in Russian, the text quoted as given
// (an empty number field hands the script '').
TEST_F(HostTest, NumberTextsThatAreNoNumberAreRefusedInRussian) {
    run(QStringLiteral(R"(uses LOG;
procedure TryNumber(s: string);
begin
  try
    StrToFloat(s);
  except
    WriteLog(GetLastErrorParam);
  end;
end;
var v: variant;
begin
  TryNumber('');
  TryNumber('1 000');
  try VToFloat(v); except WriteLog(GetLastErrorParam); end;
  try VToDateTime(v); except WriteLog(GetLastErrorParam); end;
end.)"));
    EXPECT_EQ(output(), (QStringList{"'' не является вещественным числом", "'1 000' не является вещественным числом",
                                     "Значение типа (Null) нельзя преобразовать в тип (Double)",
                                     "Значение типа (Null) нельзя преобразовать в тип (Date)"}))
        << log.Lines.join('\n').toStdString();
}

// What each reader of number texts makes of one that is no number: the
// refusing readers quote it, VToInt gives 0 and the ini's typed reads their
// default.
TEST_F(HostTest, EachReaderAnswersATextThatIsNoNumberByItsOwnRule) {
    exec("create table T_NUM (T varchar(20), R double precision)");
    exec("insert into T_NUM (T) values ('x')");
    const QString iniFile = dir.filePath("numbers.ini");
    run(QStringLiteral(R"(uses LOG, INIFILES, SQL, SQLDATASET;
var h, q: integer;
begin
  try WriteLog('StrToFloat ' + Str(StrToFloat('x'), 0, 2)); except WriteLog('StrToFloat: ' + GetLastErrorParam); end;
  try WriteLog('VToFloat ' + Str(VToFloat('x'), 0, 2)); except WriteLog('VToFloat: ' + GetLastErrorParam); end;
  WriteLog('VToInt ' + IntToStr(VToInt('x')) + ' ' + IntToStr(VToInt('1,5x')));
  WriteLog('VToIntStr ' + VToIntStr('x'));
  h := IniCreate('Numbers', '%1', False, False);
  IniWriteString(h, 'Main', 'X', 'x');
  WriteLog('IniReadFloat ' + Str(IniReadFloat(h, 'Main', 'X', -1), 0, 2));
  WriteLog('IniReadInteger ' + IntToStr(IniReadInteger(h, 'Main', 'X', -1)));
  IniFree(h);
  q := CREATESQL(0, oUniQuery, '');
  SetSQLText(q, 'select T from T_NUM');
  Open(q);
  try WriteLog('GetFieldAsFloat ' + Str(GetFieldAsFloat(q, 'T'), 0, 2)); except WriteLog('GetFieldAsFloat: ' + GetLastErrorParam); end;
  Close(q);
  SetSQLText(q, 'insert into T_NUM (R) values (:R)');
  try
    SetParamAs(q, 'R', 'x', vAsFloat);
    Execute(q);
    WriteLog('SetParamAs stored');
  except
    WriteLog('SetParamAs: ' + GetLastErrorParam);
  end;
  FreeSQL(q);
end.)")
            .arg(iniFile));
    EXPECT_EQ(output(), (QStringList{"StrToFloat: 'x' не является вещественным числом",
                                     "VToFloat: 'x' не является вещественным числом", "VToInt 0 0", "VToIntStr 0",
                                     "IniReadFloat -1.00", "IniReadInteger -1",
                                     "GetFieldAsFloat: 'x' не является вещественным числом",
                                     "SetParamAs: 'x' не является вещественным числом"}))
        << log.Lines.join('\n').toStdString();
}

} // namespace
} // namespace tamsel::test
