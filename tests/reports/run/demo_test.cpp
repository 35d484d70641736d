// The demo database's report, run as a user runs it: the stored script
// INVOICE opens its SQL object, sets the report variables and previews the
// stored template "Счёт". The preview's pages saved as PDF show every row,
// the variables (one with an apostrophe), the amount in words and the page
// numbers; the CSV, HTML and text exports hold the same rows.
//
// With TAMSEL_DOCS_DIR set, the test also writes the pictures the README
// shows there: the pages (through pdftoppm) and the preview window.
#include "reportsfixture.h"

#include "data/sqlobject.h"
#include "data/sqlobjectnav.h"
#include "platform/ini/inifile.h"
#include "platform/report/repexport.h"
#include "platform/report/repformat.h"
#include "reports/xls/xlsexport.h"
#include "reports/xlsexportfm.h"
#include "support/testfiles.h"
#include "support/widgets/modal.h"
#include "../xls/xlsreaders.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QJsonArray>
#include <QJsonObject>
#include <QLineEdit>
#include <QCheckBox>
#include <QRegularExpression>
#include <QTest>

using namespace tamsel;
using namespace tamsel::test;

namespace {

QString runTool(const QString& program, const QStringList& args) {
    QProcess p;
    p.start(program, args);
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// An amount as the program writes it: two decimals after a comma, the
// thousands apart by a blank ("1 945,00").
QString programAmount(double value) {
    QString digits = QString::number(value, 'f', 2);
    const QString cents = digits.right(2);
    digits.chop(3);
    for (qsizetype i = digits.size() - 3; i > 0; i -= 3)
        digits.insert(i, QLatin1Char(' '));
    return digits + QLatin1Char(',') + cents;
}

QString squeezed(QString text) { return text.replace(QRegularExpression(QStringLiteral("\\s+")), QStringLiteral(" ")); }

class DemoReportTest : public ReportsTest {
protected:
    void SetUp() override {
        ReportsTest::SetUp();
        // Numbers come out as the program writes them, whatever the machine's
        // locale (test_reports_c_locale runs these tests under LANG=C.UTF-8).
        const QString demo = sourceDir() + QStringLiteral("/tools/demodb/");
        // The demo's speller scales, template and script, as tools/demodb stores them.
        ini::IniFile settings(demo + QStringLiteral("demo.ini"));
        for (int isInt = 0; isInt <= 1; ++isInt) {
            const QString section = isInt ? QStringLiteral("IntegerScales") : QStringLiteral("MoneyScales");
            for (const QString& code : settings.keys(section)) {
                QStringList p = settings.readString(section, code).split(QLatin1Char('|'));
                while (p.size() < 9)
                    p << QString();
                exec(QStringLiteral("insert into MX_STR (CODE, DESCR, ONAME1, ONAME2, ONAME3, OPOL, DNAME1, DNAME2, "
                                    "DNAME3, DPOL, ISINT) values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                     {code, p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7], p[8], isInt});
            }
        }
        reports->LoadSpellerScales();
        QFile xml(demo + QStringLiteral("reports/invoice.xml"));
        ASSERT_TRUE(xml.open(QIODevice::ReadOnly));
        storeTemplate(1, QStringLiteral("Счёт"), xml.readAll());
        storeScript(QStringLiteral("INVOICE"), readTextFile(demo + QStringLiteral("scripts/invoice.pas")));
    }
};

TEST_F(DemoReportTest, PreviewSavedAsPdfCsvHtmlAndText) {
    ASSERT_EQ(dm->RunScriptByName(QStringLiteral("INVOICE"), true), host::TScriptDm::TRunResult::Succeeded)
        << log.Lines.join(QLatin1Char('\n')).toStdString();
    reports::TRepPreviewFm* fm = preview(QStringLiteral("FrPreviewFm1"));
    ASSERT_TRUE(fm);
    EXPECT_EQ(fm->windowTitle(), QStringLiteral("Счёт - просмотр 1"));
    ASSERT_EQ(fm->frPreview1->PageCount(), 2);

    // The rows as the SQL object holds them, formatted as the report shows them.
    const int h = data::FindSQL(QStringLiteral("INVOICE_ITEMS"));
    ASSERT_GE(h, 0);
    QStringList rows;
    QStringList names;
    double total = 0;
    const dataset::TDataSet& ds = data::SQLObjectOf(h).DataSet;
    int n = 0;
    for (data::SQLObjectOf(h).DataSet.first(); !ds.eof(); data::SQLObjectOf(h).DataSet.next()) {
        const QString code = ds.fieldByName(QStringLiteral("CODE")).asString();
        const QString name = ds.fieldByName(QStringLiteral("NAME")).asString();
        const qint64 qty = ds.fieldByName(QStringLiteral("QTY")).asInteger();
        const double price = ds.fieldByName(QStringLiteral("PRICE")).asFloat();
        total += qty * price;
        names << name;
        rows << QStringLiteral("%1|%2|%3|%4|%5|%6")
                    .arg(++n)
                    .arg(code, name)
                    .arg(qty)
                    .arg(report::RepFormatFloat(QStringLiteral("#,##0.00"), price),
                         report::RepFormatFloat(QStringLiteral("#,##0.00"), qty * price));
    }
    ASSERT_EQ(rows.size(), 60);
    const QString words = reports::SpellMoneyByScale(reports->Speller(), QStringLiteral("RUR"), reports::TCurrency::FromReal(total));

    QDir out(dir.path());
    if (!qEnvironmentVariableIsEmpty("TAMSEL_DOCS_DIR"))
        out = QDir(qEnvironmentVariable("TAMSEL_DOCS_DIR"));
    const QStringList filters = report::TRepPreview::SaveFilters();
    auto save = [&](const QString& file, const QString& filterStart) {
        int index = -1;
        for (int i = 0; i < filters.size(); ++i)
            if (filters.at(i).startsWith(filterStart))
                index = i;
        EXPECT_GE(index, 0) << filterStart.toStdString();
        return fm->frPreview1->SaveAs(dir.filePath(file), index);
    };

    ASSERT_TRUE(save(QStringLiteral("invoice.pdf"), QStringLiteral("Файл PDF")));
    const QString pdf = squeezed(runTool(QStringLiteral("pdftotext"), {dir.filePath(QStringLiteral("invoice.pdf")), QStringLiteral("-")}));
    for (const QString& name : names)
        EXPECT_TRUE(pdf.contains(name)) << name.toStdString();
    for (const QString& s : {QStringLiteral("ООО «Демонстрация»"), QStringLiteral("Покупатель: O'Brien & Partners Ltd."),
                             QStringLiteral("Счёт № 17 от ") + QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy")),
                             QStringLiteral("Сумма прописью: ") + words, QStringLiteral("Страница 1 из 2"),
                             QStringLiteral("Страница 2 из 2"),
                             QStringLiteral("Всего наименований 60, на сумму ") + programAmount(total) + QStringLiteral(" руб.")})
        EXPECT_TRUE(pdf.contains(s)) << s.toStdString() << "\n" << pdf.toStdString();

    // Page 2 reads like page 1: the column headings above its items (read
    // in the page's own order, which the reader's guess at columns could
    // change with the font).
    const QString page2 = squeezed(runTool(QStringLiteral("pdftotext"),
                                           {QStringLiteral("-layout"), QStringLiteral("-f"), QStringLiteral("2"),
                                            QStringLiteral("-l"), QStringLiteral("2"),
                                            dir.filePath(QStringLiteral("invoice.pdf")),
                                            QStringLiteral("-")}));
    ASSERT_TRUE(page2.contains(QStringLiteral(", партия "))) << page2.toStdString();
    for (const QString& heading :
         {QStringLiteral("№"), QStringLiteral("Код"), QStringLiteral("Наименование"), QStringLiteral("Кол-во"),
          QStringLiteral("Цена, руб."), QStringLiteral("Сумма, руб.")}) {
        EXPECT_TRUE(page2.contains(heading)) << heading.toStdString() << "\n" << page2.toStdString();
        EXPECT_LT(page2.indexOf(heading), page2.indexOf(QStringLiteral(", партия "))) << heading.toStdString();
    }

    ASSERT_TRUE(save(QStringLiteral("invoice.csv"), QStringLiteral("Файл CSV")));
    const QStringList csv = runTool(QStringLiteral("/usr/bin/python3"),
                                {sourceDir() + QStringLiteral("/tests/platform_gui/report/readers/csv_rows.py"),
                                 dir.filePath(QStringLiteral("invoice.csv"))})
                                .split(QLatin1Char('\n'));
    ASSERT_TRUE(save(QStringLiteral("invoice.html"), QStringLiteral("Файл HTML")));
    const QStringList html = runTool(QStringLiteral("/usr/bin/python3"),
                                 {sourceDir() + QStringLiteral("/tests/platform_gui/report/readers/html_rows.py"),
                                  dir.filePath(QStringLiteral("invoice.html"))})
                                 .split(QLatin1Char('\n'));
    for (const QString& row : rows) {
        EXPECT_TRUE(csv.contains(row)) << "CSV: " << row.toStdString();
        EXPECT_TRUE(html.contains(row)) << "HTML: " << row.toStdString();
    }
    ASSERT_TRUE(save(QStringLiteral("invoice.txt"), QStringLiteral("Текстовый файл")));
    const QString text = readTextFile(dir.filePath(QStringLiteral("invoice.txt")));
    EXPECT_EQ(text.count(QStringLiteral(", партия ")), 60);
    EXPECT_TRUE(text.contains(QStringLiteral("O'Brien & Partners Ltd.")));

    // A click on an item's name runs the script's ShowItem.
    log.Lines.clear();
    report::TRepPreparedReport& pages = *fm->frPreview1->Report();
    report::TRepView* name = nullptr;
    for (const auto& v : pages.Pages[0]->Objects)
        if (v->Name == QLatin1String("Name") && !name)
            name = v.get();
    ASSERT_TRUE(name);
    pages.OnObjectClick(pages, 0, *name);
    EXPECT_EQ(log.Lines, QStringList({QStringLiteral("Выбрана позиция: ") + names.first()}));
    EXPECT_EQ(name->FillColor & 0xffffff, 0xffff00u);

    if (!qEnvironmentVariableIsEmpty("TAMSEL_DOCS_DIR")) {
        runTool(QStringLiteral("pdftoppm"), {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("70"),
                                         dir.filePath(QStringLiteral("invoice.pdf")), out.filePath(QStringLiteral("report-page"))});
        fm->resize(1000, 720);
        fm->setWindowState(Qt::WindowNoState);
        fm->show();
        fm->frPreview1->SetZoomMode(report::TRepPreview::TZoomMode::PageWidth);
        QCoreApplication::processEvents();
        fm->grab().save(out.filePath(QStringLiteral("report-preview.png")));
    }
    fm->close();
}

// The same report saved through the preview's save as an Excel workbook:
// the options dialog comes up and the user confirms it with Enter. xlrd
// reads a sheet per page (or one sheet for the whole report): the same
// values as the CSV export, numbers as numbers, the codes with their
// leading zeros as text.
TEST_F(DemoReportTest, PreviewSavedAsExcel) {
    ASSERT_EQ(dm->RunScriptByName(QStringLiteral("INVOICE"), true), host::TScriptDm::TRunResult::Succeeded)
        << log.Lines.join(QLatin1Char('\n')).toStdString();
    reports::TRepPreviewFm* fm = preview(QStringLiteral("FrPreviewFm1"));
    ASSERT_TRUE(fm);
    QStringList opened;
    const reports::xls::TXLSFileOpener previousOpener =
        reports::xls::SetXLSFileOpener([&opened](const QString& file) { opened << file; });
    struct RestoreOpener {
        reports::xls::TXLSFileOpener previous;
        ~RestoreOpener() { reports::xls::SetXLSFileOpener(previous); }
    } restoreOpener{previousOpener};

    const QStringList filters = report::TRepPreview::SaveFilters();
    const int excel = int(filters.indexOf(QStringLiteral("Excel file (*.xls)")));
    ASSERT_GE(excel, 0) << filters.join(QLatin1Char(';')).toStdString();
    const int csvFilter = int(filters.indexOf(QStringLiteral("Файл CSV (*.csv)")));
    ASSERT_TRUE(fm->frPreview1->SaveAs(dir.filePath(QStringLiteral("invoice.csv")), csvFilter));
    QStringList csv;
    for (const QString& line : runTool(QStringLiteral("/usr/bin/python3"),
                                       {sourceDir() + QStringLiteral("/tests/platform_gui/report/readers/csv_rows.py"),
                                        dir.filePath(QStringLiteral("invoice.csv"))})
                                   .split(QLatin1Char('\n'))) {
        QStringList fields;
        for (const QString& f : line.split(QLatin1Char('|')))
            if (!f.trimmed().isEmpty())
                fields << f.trimmed();
        if (!fields.isEmpty())
            csv << fields.join(QLatin1Char('|'));
    }
    ASSERT_GT(csv.size(), 60);

    // Saves through the dialog (changed by the user first) and reads the
    // workbook back: its rows as "value|value", numbers marked "#".
    auto saveAsExcel = [&](const QString& name, const std::function<void(reports::TfrXLSExportForm&)>& user) {
        bool saved = false;
        EXPECT_TRUE(WhileModalOf<reports::TfrXLSExportForm>(
            [&] { saved = fm->frPreview1->SaveAs(dir.filePath(name), excel); },
            [&](reports::TfrXLSExportForm& form) {
                user(form);
                QTest::keyClick(form.ePage, Qt::Key_Return);
            }))
            << "no options dialog";
        EXPECT_TRUE(saved);
        EXPECT_EQ(previewUi.errors, QStringList());
        QString problem;
        const QJsonObject dump = xlrdDump(QStringLiteral("xlsexportdump.py"), dir.filePath(name), problem);
        EXPECT_EQ(problem, QString()) << problem.toStdString();
        return dump;
    };
    struct Sheet {
        QString name;
        QStringList rows;   // every value, numbers written back as the CSV has them
        QStringList typed;  // the same with "#" before each number
    };
    auto sheetsOf = [](const QJsonObject& dump) {
        QList<Sheet> sheets;
        for (const QJsonValue& v : dump[QStringLiteral("sheets")].toArray()) {
            const QJsonObject s = v.toObject();
            QMap<int, QStringList> values, typed;
            for (const QJsonValue& c : s[QStringLiteral("cells")].toArray()) {
                const QJsonArray cell = c.toArray();
                const int row = cell[0].toInt();
                if (cell[2].toString() == QLatin1String("n")) {
                    const double number = cell[3].toDouble();
                    const QString pattern = cell[4].toString() == QLatin1String("#,##0.00") ? QStringLiteral("#,##0.00")
                                                                                            : QStringLiteral("0");
                    values[row] << report::RepFormatFloat(pattern, number);
                    typed[row] << QLatin1Char('#') + report::RepFormatFloat(pattern, number);
                } else {
                    values[row] << cell[3].toString();
                    typed[row] << cell[3].toString();
                }
            }
            Sheet sheet{s[QStringLiteral("name")].toString(), {}, {}};
            for (const QStringList& r : values)
                sheet.rows << r.join(QLatin1Char('|'));
            for (const QStringList& r : typed)
                sheet.typed << r.join(QLatin1Char('|'));
            sheets << sheet;
        }
        return sheets;
    };

    const QList<Sheet> pages = sheetsOf(saveAsExcel(QStringLiteral("invoice.xls"), [&](reports::TfrXLSExportForm& form) {
        EXPECT_TRUE(form.chkBreakPage->isChecked());
        EXPECT_TRUE(form.chkOpen->isChecked());
        EXPECT_EQ(form.ePage->text(), QString());
        if (!qEnvironmentVariableIsEmpty("TAMSEL_DOCS_DIR"))
            form.grab().save(QDir(qEnvironmentVariable("TAMSEL_DOCS_DIR")).filePath(QStringLiteral("xls-export-dialog.png")));
    }));
    ASSERT_EQ(pages.size(), 2);
    EXPECT_EQ(pages[0].name, QStringLiteral("Page 1"));
    EXPECT_EQ(pages[1].name, QStringLiteral("Page 2"));
    EXPECT_EQ(pages[0].rows + pages[1].rows, csv);
    // The first item: its line number, quantity, price and sum are numbers,
    // its code keeps the leading zeros as text.
    const QString first = QStringLiteral("#1|001|Бумага офисная А4, пачка, партия 1|#");
    const auto item = std::find_if(pages[0].typed.begin(), pages[0].typed.end(),
                                   [&first](const QString& r) { return r.startsWith(first); });
    ASSERT_NE(item, pages[0].typed.end()) << pages[0].typed.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(item->count(QLatin1Char('#')), 4) << item->toStdString();
    for (const Sheet& p : pages)
        for (const QString& r : p.typed)
            if (r.contains(QStringLiteral("партия"))) {
                EXPECT_TRUE(r.section(QLatin1Char('|'), 1, 1).startsWith(QLatin1Char('0'))) << r.toStdString();
            }
    EXPECT_EQ(opened, QStringList{dir.filePath(QStringLiteral("invoice.xls"))});

    // One sheet for the whole report: the user unchecks "Разбить на страницы".
    const QList<Sheet> whole = sheetsOf(saveAsExcel(QStringLiteral("whole.xls"), [](reports::TfrXLSExportForm& form) {
        QTest::mouseClick(form.chkBreakPage, Qt::LeftButton, {}, QPoint(6, form.chkBreakPage->height() / 2));
        QTest::mouseClick(form.chkOpen, Qt::LeftButton, {}, QPoint(6, form.chkOpen->height() / 2));
    }));
    ASSERT_EQ(whole.size(), 1);
    EXPECT_EQ(whole[0].name, QStringLiteral("Report"));
    EXPECT_EQ(whole[0].rows, csv);
    EXPECT_EQ(opened.size(), 1);
    fm->close();
}

} // namespace
