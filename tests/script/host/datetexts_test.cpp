// Date texts a script writes and hands back under the machine's own locale:
// tests/CMakeLists.txt runs these tests under de_DE, uk_UA and en_US too.
// DateToStr writes the machine's order with a four-digit year, and every
// reader (StrToDate, VToDateTime, a date parameter) reads it and reads a
// two-digit year alike.
#include "hostfixture.h"

#include "base/datetext.h"

#include <QLocale>

using namespace tamsel;
using tamsel::test::HostTest;

namespace {

class DateTexts : public HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        saved_ = base::DateFormat();
        ASSERT_TRUE(base::SetDateFormat(base::LocaleDateFormat(QLocale::system())));
    }
    void TearDown() override {
        base::SetDateFormat(saved_);
        HostTest::TearDown();
    }

private:
    QString saved_;
};

TEST_F(DateTexts, WrittenDatesReadBackAndEveryReaderTakesATwoDigitYearAlike) {
    exec("create table T_DAY (ID integer, D date)");
    run(R"(uses SQLDATASET, LOG;
var d: TDateTime; h: integer; s: string;
function YN(b: boolean): string;
begin
  if b then Result := 'Y' else Result := 'N';
end;
procedure Bind(id: integer; text: string);
begin
  SetParamAs(h, 'ID', id, vAsInteger);
  SetParamAs(h, 'D', text, vAsDate);
  Execute(h);
end;
begin
  d := EncodeDate(1950, 6, 15);
  s := DateToStr(d);
  WriteLog(s);
  WriteLog(DateTimeToStr(d + EncodeTime(13, 5, 0, 0)));
  WriteLog(YN(StrToDate(s) = d) + YN(VToDateTime(s) = d) + YN(StrToDate('15.06.1950') = d) +
           YN(VToDateTime(DateTimeToStr(d + 0.5)) = d + 0.5));
  WriteLog(IntToStr(GetFromDate(StrToDate('15.06.24'), 1)) + ' ' + IntToStr(GetFromDate(VToDateTime('15.06.24'), 1)));
  WriteLog(IntToStr(GetFromDate(StrToDate('15.06.60'), 1)) + ' ' + IntToStr(GetFromDate(VToDateTime('15.06.60'), 1)));
  h := CREATESQL(0, 0, '');
  SetSQLText(h, 'insert into T_DAY values (:ID, :D)');
  Bind(1, DateToStr(EncodeDate(2024, 6, 15)));
  Bind(2, DateToStr(EncodeDate(1950, 6, 15)));
  Bind(3, '15.06.24');
  Bind(4, '15.06.60');
  FreeSQL(h);
end.)");
    ASSERT_EQ(output().size(), 5) << output().join('\n').toStdString() << boxTexts().join('\n').toStdString();
    // The machine's order and separators, the year always whole.
    const QString locale = QLocale::system().name();
    const QString written = output()[0];
    if (locale == "de_DE" || locale == "uk_UA" || locale == "ru_RU" || locale == "C") {
        EXPECT_EQ(written, "15.06.1950");
    } else if (locale == "en_US") {
        EXPECT_EQ(written, "6/15/1950");
    }
    EXPECT_TRUE(written.contains("1950")) << written.toStdString();
    EXPECT_EQ(output()[1], written + " 13:05:00");
    EXPECT_EQ(output()[2], "YYYY");
    EXPECT_EQ(output()[3], "2024 2024");
    const QString sixty = output()[4].section(' ', 0, 0);
    EXPECT_EQ(output()[4], sixty + " " + sixty);
    EXPECT_TRUE(sixty.endsWith("60")) << sixty.toStdString();

    // The parameters stored the same days.
    QSqlQuery q(database());
    ASSERT_TRUE(q.exec("select D from T_DAY order by ID"));
    QStringList stored;
    while (q.next())
        stored << q.value(0).toString().left(10);
    EXPECT_EQ(stored, QStringList({"2024-06-15", "1950-06-15", "2024-06-15", sixty + "-06-15"}));
}

} // namespace
