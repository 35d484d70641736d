// Numbers a script hands a number field of the parameter dialog, under the
// machine's own locale (the test program runs these tests under de_DE, which
// groups digits with a point, and uk_UA as well): EnterSetValue reads the
// text as StrToFloat does, a point the decimal point (but where the locale
// groups with a point, a text of a grouped whole number such as "1.500" is
// refused), the locale's own separator too, groups never; a text that is no
// number stops the script with an error naming the field, which keeps its
// value. EnterReadObjIni reads a number stored with a point, written on this
// machine or another, its point always the decimal point, and leaves a field
// whose stored text is no number as it was.
#include "userdlgfixture.h"

#include "base/numbertext.h"

#include <QFile>
#include <QLocale>

using namespace tamsel;

namespace {

using UserDlgNumbers = test::UserDlgLocalIniTest;

TEST_F(UserDlgNumbers, EnterSetValueReadsAScriptsTextAsStrToFloatDoes) {
    const bool comma = QLocale().decimalPoint() == QStringLiteral(",");
    const bool pointGroups = QLocale().groupSeparator() == QStringLiteral(".");
    // What EnterGetValue gives after EnterSetValue in a field of three
    // decimals, where the locale's separator is a comma and where it is a
    // point; nullptr: the text is refused. Where the point groups digits,
    // a text in the shape of a grouped whole number is refused too.
    const struct {
        const char* text;
        const char* commaLocale;
        const char* pointLocale;
    } cases[] = {
        {"1.500", "1.500", "1.500"},  // as EnterGetValue writes it: 1500 or 1.5 under de_DE
        {"12.345", "12.345", "12.345"},
        {"1.5", "1.500", "1.500"},
        {"1.5000", "1.500", "1.500"},
        {" -2.5 ", "-2.500", "-2.500"},
        {"1e3", "1000.000", "1000.000"},
        {"1,500", "1.500", nullptr},
        {"0,001", "0.001", nullptr},
        {"1234,5", "1234.500", nullptr},
        {"1.000,5", nullptr, nullptr},
        {"1 000", nullptr, nullptr},
        {"abc", nullptr, nullptr},
        {"", "", ""},                 // an empty field, as EnterGetValue gives it
    };
    QString calls;
    QStringList expected;
    for (const auto& c : cases) {
        const QString text = QString::fromUtf8(c.text);
        calls += QStringLiteral("  Put('%1');\n").arg(text);
        const char* value = comma ? c.commaLocale : c.pointLocale;
        if (pointGroups && base::PointsStandWhereGroupsStand(text))
            value = nullptr;
        expected << (value ? QStringLiteral("%1 -> [%2]").arg(text, QString::fromUtf8(value))
                           : QStringLiteral("%1 refused 32777 Поле RATE: %2 [7.000]").arg(text, base::NotANumberMessage(text)));
    }
    run(QStringLiteral(R"(uses ENTERDLG, LOG;
var n: integer;
procedure Put(s: string);
begin
  EnterSetValue(n, '7');
  try
    EnterSetValue(n, s);
    WriteLog(s + ' -> [' + EnterGetValue(n) + ']');
  except
    WriteLog(s + ' refused ' + IntToStr(GetLastErrorCode) + ' ' + GetLastErrorParam + ' [' + EnterGetValue(n) + ']');
  end;
end;
begin
  EnterInit;
  n := EnterAddNum('Rate', 100, 'Ставка', 1000000, 3);
%1end.)")
            .arg(calls));
    EXPECT_EQ(output(), expected) << QLocale().name().toStdString();
}

TEST_F(UserDlgNumbers, EnterReadObjIniReadsANumberStoredWithAPoint) {
    // Stored under C, here or on another machine.
    QFile f(data::LocalIni());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("[Rates_EnterDlg]\nRATE=2.25\nCOUNT=1.000\nLIMIT=abc\n");
    f.close();
    run(QStringLiteral(R"(uses ENTERDLG, LOG;
var r, c, l: integer;
begin
  EnterInit;
  r := EnterAddNum('Rate', 100, 'Ставка', 1000, 2);
  c := EnterAddNum('Count', 100, 'Количество', 100000, 0);
  l := EnterAddNum('Limit', 100, 'Предел', 100000, 0);
  EnterSetValue(r, '7');
  EnterSetValue(c, '7');
  EnterSetValue(l, '7');
  EnterReadObjIni('Rates');
  WriteLog(EnterGetValue(r) + ' ' + EnterGetValue(c) + ' ' + EnterGetValue(l));
  EnterSetValue(r, '0.5');
  EnterWriteObjIni('Back');
  EnterSetValue(r, '7');
  EnterReadObjIni('Back');
  WriteLog(EnterGetValue(r));
end.)"));
    EXPECT_EQ(output(), (QStringList{"2.25 1 7", "0.50"})) << QLocale().name().toStdString();
}

} // namespace
