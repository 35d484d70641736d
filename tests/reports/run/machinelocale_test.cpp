// A report prints the same on every machine: month and day names in
// Russian, as the rest of its words, and numbers and amounts in digits with
// the report's own separators ("1 234 567,50"), whatever the C library's
// locale says. The report is printed into a PDF and read back by pdftotext;
// test_reports runs these tests again under C, de_DE, en_US and ru_RU.
#include "reportsfixture.h"

#include "platform/report/repexport.h"
#include "platform/report/repexportfilters.h"

#include <QProcess>

using namespace tamsel;
using namespace tamsel::test;

namespace {

// One title band, a memo a line.
QByteArray linesTemplate(const QStringList& lines) {
    QString memos;
    for (int i = 0; i < lines.size(); ++i)
        memos += QStringLiteral("<memo name=\"M%1\" top=\"%2\" width=\"600\" height=\"20\"><text>%3</text></memo>")
                     .arg(i)
                     .arg(i * 24)
                     .arg(lines.at(i).toHtmlEscaped());
    return QStringLiteral("<tamsel-report version=\"1\"><page name=\"P\">"
                          "<band name=\"T\" type=\"report-title\" height=\"%1\">%2</band></page></tamsel-report>")
        .arg(lines.size() * 24)
        .arg(memos)
        .toUtf8();
}

class MachineLocaleTest : public ReportsTest {
protected:
    void SetUp() override {
        ReportsTest::SetUp();
        loadDigitScales();
        previousTarget = reports::SetReportPrintTarget([this](const report::TRepPreparedReport& pages, int, bool) {
            report::TRepPdfExport pdf;
            ASSERT_TRUE(report::RepExport(pages, pdf, dir.filePath(QStringLiteral("r.pdf"))));
        });
    }
    void TearDown() override {
        reports::SetReportPrintTarget(previousTarget);
        ReportsTest::TearDown();
    }

    // The lines of the printed PDF as pdftotext reads them.
    QStringList printed(const QStringList& memoTexts) {
        storeTemplate(1, QStringLiteral("Даты и суммы"), linesTemplate(memoTexts));
        reports->CurrentReportId = 1;
        reports->PrintReport();
        QProcess pdftotext;
        pdftotext.start(QStringLiteral("pdftotext"), {dir.filePath(QStringLiteral("r.pdf")), QStringLiteral("-")});
        EXPECT_TRUE(pdftotext.waitForFinished(60000));
        return QString::fromUtf8(pdftotext.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    reports::TReportPrintTarget previousTarget;
};

TEST_F(MachineLocaleTest, DatesAndAmountsPrintTheSameOnEveryMachine) {
    const QStringList lines = printed({
        QStringLiteral("Счёт от [FORMATDATETIME('dd mmmm yyyy', '31.12.2024')]"),
        QStringLiteral("За [FORMATDATETIME('mmmm yyyy', '31.12.2024')]"),
        QStringLiteral("[FORMATDATETIME('dddd, d mmm', '01.05.2025')]"),
        QStringLiteral("Сумма: [FORMATFLOAT('#,##0.00', 1234567.5)] ([SUMPROPIS(1234567.5, 'DIG')])"),
        QStringLiteral("Вес: [INTPROPIS(1234567, 'KG')], цена [12.5]"),
    });
    const QStringList expected = {
        QStringLiteral("Счёт от 31 декабря 2024"),
        QStringLiteral("За декабрь 2024"),
        QStringLiteral("четверг, 1 мая"),
        QStringLiteral("Сумма: 1 234 567,50 (1 234 567 рублей 50 копеек)"),
        QStringLiteral("Вес: 1 234 567 килограммов, цена 12,5"),
    };
    for (const QString& line : expected)
        EXPECT_TRUE(lines.contains(line)) << line.toStdString() << "\nprinted:\n" << lines.join('\n').toStdString();
}

// Times on the 12-hour clock under an am/pm marker, and the report's own
// short and long forms of dates and times.
TEST_F(MachineLocaleTest, TimesPrintAsTheirPatternsSay) {
    const QStringList lines = printed({
        QStringLiteral("A [FORMATDATETIME('hh:nn am/pm', '31.12.2024 13:14:05')]"),
        QStringLiteral("B [FORMATDATETIME('hh:nn AM/PM', '01.05.2025 00:30:00')]"),
        QStringLiteral("C [FORMATDATETIME('h:nn a/p', '01.05.2025 00:30:00')]"),
        QStringLiteral("D [FORMATDATETIME('h:nn ampm', '31.12.2024 13:14:05')]"),
        QStringLiteral("E [FORMATDATETIME('c', '31.12.2024 13:14:05')]"),
        QStringLiteral("F [FORMATDATETIME('ddddd t', '31.12.2024 13:14:05')]"),
        QStringLiteral("G [FORMATDATETIME('dddddd, tt', '31.12.2024 13:14:05')]"),
    });
    const QStringList expected = {
        QStringLiteral("A 01:14 pm"),
        QStringLiteral("B 12:30 AM"),
        QStringLiteral("C 12:30 a"),
        QStringLiteral("D 1:14 PM"),
        QStringLiteral("E 31.12.2024 13:14:05"),
        QStringLiteral("F 31.12.2024 13:14"),
        QStringLiteral("G 31 декабря 2024 г., 13:14:05"),
    };
    for (const QString& line : expected)
        EXPECT_TRUE(lines.contains(line)) << line.toStdString() << "\nprinted:\n" << lines.join('\n').toStdString();
}

}  // namespace
