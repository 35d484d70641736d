// The report module's export filters over a prepared page: the table
// exports write a memo's whole text, whatever its height shows, but never the
// lines of a drill-down (read back with xlrd and Python's csv reader); the
// BMP filter writes a picture a reader takes for a BMP.
#include "reportsfixture.h"

#include "../xls/xlsreaders.h"
#include "platform/report/repexport.h"
#include "reports/xls/xlsexport.h"
#include "support/testfiles.h"

#include <QImageReader>
#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>

using namespace tamsel;
using namespace tamsel::test;

namespace {

report::TRepExportFilter* filterOf(const reports::TRepDataMd& md, const QString& extension) {
    for (const auto& f : md.ExportFilters())
        if (f->Extension == extension)
            return f.get();
    return nullptr;
}

// One page: a memo 18 units high holding three lines of notes, and a
// drill-down memo that shows an amount over its tag and key lines.
std::unique_ptr<report::TRepPreparedReport> notesPage() {
    auto report = std::make_unique<report::TRepPreparedReport>();
    report->Pages.push_back(std::make_unique<report::TRepPreparedPage>());
    report::TRepPreparedPage& page = *report->Pages[0];
    page.Width = 700;
    page.Height = 400;
    auto add = [&](double left, const QString& text) {
        auto memo = std::make_unique<report::TRepMemoView>();
        memo->Name = QStringLiteral("M%1").arg(left);
        memo->Left = left;
        memo->Top = 20;
        memo->Width = 300;
        memo->Height = 18;
        memo->Text = text;
        page.Objects.push_back(std::move(memo));
    };
    add(20, QStringLiteral("Доставка\nпо адресу: Тверская, 7\nпосле 18:00"));
    add(320, QStringLiteral("1 945,00\nпо счёту\n<NEWREPORT>\nREPORTID=12\nCLIENT=15"));
    return report;
}

TEST_F(ReportsTest, TableExportsWriteWholeTextsButNoDrillDownLines) {
    const auto pages = notesPage();
    auto* xlsFilter = dynamic_cast<reports::xls::TfrXLSExport*>(filterOf(*reports, QStringLiteral("*.xls")));
    ASSERT_NE(xlsFilter, nullptr);
    xlsFilter->ShowDialog = false;
    xlsFilter->OpenAfterExport = false;
    const QString xls = dir.filePath(QStringLiteral("notes.xls"));
    ASSERT_TRUE(report::RepExport(*pages, *xlsFilter, xls));
    QString problem;
    const QJsonObject dump = xlrdDump(QStringLiteral("xlsexportdump.py"), xls, problem);
    ASSERT_TRUE(problem.isEmpty()) << problem.toStdString();
    QStringList texts;
    for (const QJsonValue& cell : dump[QStringLiteral("sheets")].toArray().at(0)[QStringLiteral("cells")].toArray())
        texts << cell.toArray().at(3).toVariant().toString();
    EXPECT_TRUE(texts.contains(QStringLiteral("Доставка\nпо адресу: Тверская, 7\nпосле 18:00"))) << texts.join('|').toStdString();
    EXPECT_TRUE(texts.contains(QStringLiteral("1 945,00\nпо счёту"))) << texts.join('|').toStdString();

    report::TRepExportFilter* csv = filterOf(*reports, QStringLiteral("*.csv"));
    ASSERT_NE(csv, nullptr);
    const QString csvFile = dir.filePath(QStringLiteral("notes.csv"));
    ASSERT_TRUE(report::RepExport(*pages, *csv, csvFile));
    QProcess reader;
    reader.start(QStringLiteral("/usr/bin/python3"),
                 {sourceDir() + QStringLiteral("/tests/platform_gui/report/readers/csv_rows.py"), csvFile});
    ASSERT_TRUE(reader.waitForFinished(30000));
    EXPECT_EQ(QString::fromUtf8(reader.readAllStandardOutput()),
              QStringLiteral("Доставка\nпо адресу: Тверская, 7\nпосле 18:00|1 945,00\nпо счёту\n"));
}

TEST_F(ReportsTest, BmpFilterWritesABmpPicturePerPage) {
    report::TRepExportFilter* bmp = filterOf(*reports, QStringLiteral("*.bmp"));
    ASSERT_NE(bmp, nullptr);
    EXPECT_EQ(bmp->Description, QStringLiteral("Рисунок BMP (*.bmp)"));
    const QString file = dir.filePath(QStringLiteral("page.bmp"));
    ASSERT_TRUE(report::RepExport(*notesPage(), *bmp, file));
    QImageReader reader(file);
    reader.setDecideFormatFromContent(true);
    EXPECT_EQ(reader.format(), QByteArray("bmp"));
    const QImage image = reader.read();
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.width(), 700 * 150 / 96 + 1);
}

} // namespace
