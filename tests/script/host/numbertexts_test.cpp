// The number texts the program writes (FloatToStr, Str, GetFieldAsString,
// IniWriteFloat, a file written on another machine) read back through every
// reader of script and file texts, under the machine's own locale: the test
// program runs these tests once more under de_DE, which groups digits with a
// point, and under uk_UA, which groups them with a blank (tests/CMakeLists.txt).
// A point is the decimal point in every locale, the locale's own separator
// reads too, and group separators are never read.
#include "hostfixture.h"

#include <QFile>
#include <QLocale>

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
  Show('point', StrToFloat('1.500'));
  Show('own separator', StrToFloat(StrExt(2.25, ffFixed, 15, 2)));
  Show('VToFloat', VToFloat('1.5'));
  WriteLog('VToInt ' + IntToStr(VToInt('1.000')));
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
