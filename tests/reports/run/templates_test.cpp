// Templates in MX_REP: finding by name, loading for a run or the designer,
// saving from the designer, and the report datasets of SQL objects.
#include "reportsfixture.h"

#include "data/messagebox.h"
#include "data/sqlmacro.h"
#include "data/sqlobject.h"
#include "data/sqlobjectexec.h"
#include "platform/report/repcommon.h"
#include "platform/report/repdataset.h"
#include "platform/reportdesign/repdesigner.h"
#include "reports/repsqldataset.h"
#include "support/widgets/modal.h"


using namespace tamsel;
using namespace tamsel::test;
using reports::TRepDataMd;

namespace {

TEST_F(ReportsTest, FindByNameMatchesTemplatesIgnoringCaseAndBindsTheName) {
    storeTemplate(1, QStringLiteral("Папка"), {}, 0, 1);
    storeTemplate(2, QStringLiteral("Счёт"), TitleTemplate(QStringLiteral("x")), 1);
    storeTemplate(3, QStringLiteral("O'Brien"), TitleTemplate(QStringLiteral("x")));
    EXPECT_EQ(reports->FindReportByName(QStringLiteral("счёт")), 2);
    EXPECT_EQ(reports->FindReportByName(QStringLiteral("Папка")), -1) << "folders are never found";
    EXPECT_EQ(reports->FindReportByName(QStringLiteral("nothing")), -1);
    // A quote is part of the name, not of the statement.
    EXPECT_EQ(reports->FindReportByName(QStringLiteral("o'brien")), 3);
    EXPECT_EQ(reports->FindReportByName(QStringLiteral("x' or NAMEUP<>'")), -1);
}

TEST_F(ReportsTest, LoadRefusesMissingEmptyAndForeignTemplates) {
    storeTemplate(1, QStringLiteral("Empty"), QByteArray());
    storeTemplate(2, QStringLiteral("Foreign"), QByteArray("\x01\x02 binary stream of another program"));
    storeTemplate(3, QStringLiteral("Good"), TitleTemplate(QStringLiteral("hello"), QStringLiteral("ignored")));
    const struct {
        int id;
        const char* error;
    } cases[] = {
        {99, "Шаблон отчета 99 не найден"},
        {1, "Шаблон отчета \"Empty\" (id 1): Шаблон отчета пуст"},
        {2, "Шаблон отчета \"Foreign\" (id 2): Файл не является шаблоном отчета Tamsel"},
    };
    for (const auto& c : cases) {
        reports->CurrentReportId = c.id;
        try {
            reports->LoadReport(false);
            ADD_FAILURE() << "loaded " << c.id;
        } catch (const report::ERepError& e) {
            EXPECT_EQ(e.message().toStdString(), c.error);
        }
    }
    // The designer starts an empty template from an empty row.
    reports->CurrentReportId = 1;
    reports->LoadReport(true);
    EXPECT_TRUE(reports->frDesReport.IsEmpty());
    EXPECT_EQ(reports->DesignReportId, 1);
    EXPECT_EQ(reports->CurrentReportName, QStringLiteral("Empty"));

    reports->CurrentReportId = 3;
    reports->LoadReport(false);
    EXPECT_EQ(reports->frReport1.Title, QStringLiteral("Good"));
    EXPECT_EQ(reports::LastReportName(), QStringLiteral("Good"));

    // A preview or a printout of a missing template ends with the error and no window.
    reports->CurrentReportId = 99;
    EXPECT_THROW(reports->PreviewReport(false), report::ERepError);
    EXPECT_THROW(reports->PrintReport(), report::ERepError);
    flushDeletes();
    EXPECT_EQ(liveWindows(), 0);
}

TEST_F(ReportsTest, SavingToTheDatabaseNeedsTheRow) {
    storeTemplate(5, QStringLiteral("Saved"), QByteArray());
    reports->CurrentReportId = 5;
    reports->LoadReport(true);
    reports->frDesReport.Title = QStringLiteral("Saved");
    auto page = std::make_unique<report::TRepPage>();
    page->Bands.push_back(std::make_unique<report::TRepBand>());
    reports->frDesReport.Pages.push_back(std::move(page));
    ASSERT_TRUE(reports->SaveReportToDatabase());
    EXPECT_EQ(value(QStringLiteral("select REPDATA from MX_REP where ID=5")).toByteArray(),
              reports->frDesReport.SaveToXml());

    // The row is gone: nothing is written, the save fails with the box.
    exec(QStringLiteral("delete from MX_REP where ID=5"));
    EXPECT_FALSE(reports->SaveReportToDatabase());
    ASSERT_EQ(boxTexts().size(), 1);
    EXPECT_EQ(boxTexts().at(0), QStringLiteral("Ошибка сохранения отчета в базе данных! Шаблон отчета 5 больше не существует"));
    EXPECT_EQ(value(QStringLiteral("select count(*) from MX_REP")).toInt(), 0);
}

TEST_F(ReportsTest, DesignerQuestionsAndSaves) {
    storeTemplate(7, QStringLiteral("Накладная"), TitleTemplate(QStringLiteral("x")));
    reports->CurrentReportId = 7;
    reports->CurrentReportName.clear();
    // "No": nothing is loaded.
    ui.answers = {data::mrNo};
    reports->DesignReport();
    EXPECT_EQ(boxTexts().last(), QStringLiteral("Загрузить  печатную форму  в редактор?"));

    // "Yes": the program's designer opens over the loaded template; the
    // design report is cleared when it closes.
    ui.answers = {data::mrYes};
    QString designerTitle;
    EXPECT_TRUE(WhileModalOf<report::TRepDesignerFm>([&] { reports->DesignReport(); }, [&](report::TRepDesignerFm& fm) {
        designerTitle = fm.windowTitle();
        fm.close();
    }));
    EXPECT_EQ(designerTitle, QStringLiteral("Дизайнер отчетов - Накладная"));
    EXPECT_TRUE(reports->frDesReport.IsEmpty());

    // With a designer: it gets the loaded template, and its save asks and stores.
    QString question;
    reports::SetReportDesigner([&](report::TRepReport& r, const reports::TReportDesignerSave& save) {
        EXPECT_TRUE(r.Designing);
        EXPECT_EQ(r.Title, QStringLiteral("Накладная"));
        QString name = r.Title;
        bool saved = false;
        ui.answers = {data::mrYes};
        save(name, false, saved);
        question = boxTexts().last();
        EXPECT_TRUE(saved);
        // A file loaded into the designer: the file question, then the template's name again.
        r.FileName = QStringLiteral("/tmp/other.frf");
        ui.answers = {data::mrYes};
        save(name, false, saved);
        EXPECT_TRUE(saved);
        EXPECT_EQ(boxTexts().last(),
                  QStringLiteral("Сохранить  файл \"/tmp/other.frf\" как печатную форму \"Накладная\"?"));
        EXPECT_EQ(name, QStringLiteral("Накладная"));
        // Save as: a file copy never counts as saved.
        reports::SetReportSaveDialog([&](QString& file, const QString& filter) {
            EXPECT_EQ(file, QStringLiteral("Накладная.frf"));
            EXPECT_TRUE(filter.startsWith(QStringLiteral("Форма отчета (*.frf)")));
            file = dir.filePath(QStringLiteral("copy.frf"));
            return true;
        });
        save(name, true, saved);
        EXPECT_FALSE(saved);
        reports::SetReportSaveDialog({});
    });
    ui.answers = {data::mrYes};
    reports->DesignReport();
    reports::SetReportDesigner({});
    EXPECT_EQ(question, QStringLiteral("Сохранить  печатную форму \"Накладная\"?"));
    report::TRepReport copy;
    copy.LoadFromFile(dir.filePath(QStringLiteral("copy.frf")));
    EXPECT_EQ(copy.Pages.size(), 1u);
}

TEST_F(ReportsTest, ImportSqlWrapsAnObjectOnce) {
    const int h = data::CreateSQL(0, 0, QStringLiteral("orders"), false);
    ASSERT_GE(h, 0);
    data::SetSQLText(h, QStringLiteral("select 1 as N union all select 2"), true);
    reports->ImportSQL(h);
    data::TScriptObject* first = data::SQLEntryOf(h).ReportWrapper.get();
    ASSERT_TRUE(first);
    reports->ImportSQL(h);
    EXPECT_EQ(data::SQLEntryOf(h).ReportWrapper.get(), first);
    // Found by reports as IMPORT.ORDERS_SCRIPT; a closed object is opened by the band.
    report::TRepDataSet* ds = report::RepGlobalDataSets::Find(QStringLiteral("import.orders_script"));
    ASSERT_EQ(ds, dynamic_cast<report::TRepDataSet*>(first));
    ds->Open();
    ds->First();
    EXPECT_EQ(ds->FieldValue(QStringLiteral("N")).toInt(), 1);
    // A one-way query walked to its end starts again.
    data::SQLObjectOf(h).DataSet.setUniDirectional(true);
    ds->Next();
    ds->Next();
    EXPECT_TRUE(ds->Eof());
    ds->First();
    EXPECT_EQ(ds->FieldValue(QStringLiteral("N")).toInt(), 1);
    // Freeing the SQL object frees its report dataset.
    data::FreeSQL(h);
    EXPECT_EQ(report::RepGlobalDataSets::Find(QStringLiteral("ORDERS_SCRIPT")), nullptr);

    reports->ImportSQL(7); // a free slot: nothing
    EXPECT_THROW(reports->ImportSQL(501), std::exception);
}

TEST_F(ReportsTest, ImportSqlOfAFailedFindDoesNothingAndTheScriptGoesOn) {
    run(QStringLiteral(R"(program P; uses SQLDATASET, REPORTS, LOG;
begin
  RepImportSQL(FindSQL('NO_SUCH_OBJECT'));
  RepImportSQL(-7);
  WriteLog('after');
end.)"));
    EXPECT_EQ(output(), QStringList{"after"});
    EXPECT_EQ(boxTexts(), QStringList());
}

} // namespace
