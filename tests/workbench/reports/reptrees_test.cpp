// The report and print-form tree windows opened by the COMMONFORM
// procedures: one instance each, unique template names, the designer on a
// template, the print-form engine loaded with the window.
#include "reptreefixture.h"

#include "data/messagebox.h"
#include "script/host/lib_commonform.h"
#include "workbench/mxdbtree.h"

#include <QPointer>
#include <QStatusBar>
#include <QToolBar>

using namespace tamsel;
using namespace tamsel::test;
using workbench::TRepPrGrTreeFm;
using workbench::TRepPrTreeFm;
using workbench::TRepTreeFm;

namespace {

// Two calls in one script plus a later run still give a single report tree window.
TEST_F(ReportTreeTest, ReportShowTreeOpensOneWindowWhereTemplatesNeedUniqueNames) {
    run(QStringLiteral("uses COMMONFORM; begin ReportShowTree; ReportShowTree; end."));
    run(QStringLiteral("uses COMMONFORM; begin ReportShowTree; end."));
    const QList<TRepTreeFm*> trees = TopLevels<TRepTreeFm>();
    ASSERT_EQ(trees.size(), 1);
    TRepTreeFm* fm = trees.front();
    EXPECT_EQ(fm->objectName(), QStringLiteral("RepTreeFm"));
    EXPECT_EQ(fm->windowTitle(), QStringLiteral("Печатные формы отчетов"));
    EXPECT_TRUE(fm->isVisible());
    // The exit action sits at the end of the tool bar.
    EXPECT_EQ(fm->ToolBar1->actions().last(), fm->ExitA);
    // The status line starts on the fixture's root folder 900 with its description.
    EXPECT_EQ(fm->StatusText(), QStringLiteral("Id=900 все формы"));

    // Templates: a second name that differs in case only is refused.
    fm->Tree->TreeView->setCurrentItem(NodeNamed(fm->Tree, QStringLiteral("Отчеты")));
    // The first template 'Счёт' is stored. The second, 'СЧЁТ', has the same upper-case name, so
    // the box refuses it and no row is added.
    insertNode(fm, QStringLiteral("Счёт"), false);
    fm->Tree->TreeView->setCurrentItem(NodeNamed(fm->Tree, QStringLiteral("Отчеты")));
    insertNode(fm, QStringLiteral("СЧЁТ"), false);
    EXPECT_EQ(boxTexts().last(), QStringLiteral("Имя узла не уникально: \"СЧЁТ\""));
    // Folders may share a name, also with a template.
    for (int i = 0; i < 2; ++i) {
        fm->Tree->TreeView->setCurrentItem(NodeNamed(fm->Tree, QStringLiteral("Отчеты")));
        insertNode(fm, QStringLiteral("Счёт"), true);
    }
    // Outcome under root 900: one template, two folders, three children in all. This also shows
    // the refused 'СЧЁТ' left no row.
    EXPECT_EQ(value(QStringLiteral("select count(*) from MX_REP where NAMEUP='СЧЁТ' and ISFOLDER=0")).toInt(), 1);
    EXPECT_EQ(value(QStringLiteral("select count(*) from MX_REP where NAMEUP='СЧЁТ' and ISFOLDER=1")).toInt(), 2);
    EXPECT_EQ(value(QStringLiteral("select count(*) from MX_REP where IDPARENT=900")).toInt(), 3);
}

// Row 7 is a template and row 8 a folder, both under 900 with no DESCR. The designer hook records
// only the title of each report it gets.
TEST_F(ReportTreeTest, ChoosingATemplateAsksAndOpensTheDesignerAFolderNever) {
    exec(QStringLiteral("insert into MX_REP (ID, IDPARENT, NAME, NAMEUP, ISFOLDER) values (7, 900, 'Накладная', "
                        "'НАКЛАДНАЯ', 0)"));
    exec(QStringLiteral("insert into MX_REP (ID, IDPARENT, NAME, NAMEUP, ISFOLDER) values (8, 900, 'Архив', 'АРХИВ', 1)"));
    QStringList designed;
    reports::SetReportDesigner([&](report::TRepReport& r, const reports::TReportDesignerSave&) { designed << r.Title; });
    workbench::ShowReportTree();
    TRepTreeFm* fm = TopLevels<TRepTreeFm>().front();
    fm->Tree->TreeView->setCurrentItem(NodeNamed(fm->Tree, QStringLiteral("Архив")));
    const int boxes = int(boxTexts().size());
    // Choosing a folder shows no box and reaches no designer.
    fm->SelectA->trigger();
    EXPECT_EQ(boxTexts().size(), boxes) << "a folder asked";
    EXPECT_TRUE(designed.isEmpty());
    fm->Tree->TreeView->setCurrentItem(NodeNamed(fm->Tree, QStringLiteral("Накладная")));
    // DESCR is empty here, so nothing follows the id and the space.
    EXPECT_EQ(fm->StatusText(), QStringLiteral("Id=7 "));
    // No to the question leaves the designer untouched; the second choice below is answered Yes.
    ui.answers = {data::mrNo};
    fm->SelectA->trigger();
    EXPECT_EQ(boxTexts().last(), QStringLiteral("Загрузить  печатную форму Накладная в редактор?"));
    EXPECT_TRUE(designed.isEmpty());
    ui.answers = {data::mrYes};
    fm->SelectA->trigger();
    EXPECT_EQ(designed, QStringList{QStringLiteral("Накладная")});
    // After Yes, the report data module remembers which row is being designed.
    EXPECT_EQ(reportsMd->DesignReportId, 7);
    // Clears the hook so the lambda, which refers to this test's local list, cannot be called
    // after the test returns.
    reports::SetReportDesigner({});
}

TEST_F(ReportTreeTest, TreesUseTheSharedNodeDialogAndNeverFreeIt) {
    // A QPointer becomes null if the dialog is deleted. Taking it before any window opens lets the
    // test see whether deleting the windows freed the dialog.
    const QPointer<workbench::TTreeEditFm> shared = workbench::TTreeEditFm::Shared();
    workbench::ShowReportTree();
    workbench::ShowTextPrintFormTree();
    // Every open tree window, of either kind, points at the same dialog.
    for (workbench::TTreeFm* fm : TopLevels<workbench::TTreeFm>())
        EXPECT_EQ(fm->EditDialog, shared.data());
    for (workbench::TTreeFm* fm : TopLevels<workbench::TTreeFm>())
        delete fm;
    ASSERT_FALSE(shared.isNull()) << "a tree window freed the shared node dialog";
    // Another window still inserts through it.
    workbench::ShowReportTree();
    TRepTreeFm* fm = TopLevels<TRepTreeFm>().front();
    fm->Tree->TreeView->setCurrentItem(NodeNamed(fm->Tree, QStringLiteral("Отчеты")));
    insertNode(fm, QStringLiteral("Новый"), false);
    EXPECT_EQ(value(QStringLiteral("select count(*) from MX_REP where NAME='Новый'")).toInt(), 1);
}

// The fixture's plug-in folder holds no engine package here. The print-form tree still opens, with
// no engine, after a box reporting the failed package load.
TEST_F(ReportTreeTest, APrintFormTreeOpensWithoutItsEngineAfterTheBox) {
    run(QStringLiteral("uses COMMONFORM; begin ReportPrShowTree; end."));
    const QList<TRepPrGrTreeFm*> trees = TopLevels<TRepPrGrTreeFm>();
    ASSERT_EQ(trees.size(), 1);
    EXPECT_TRUE(trees.front()->isVisible());
    EXPECT_EQ(trees.front()->windowTitle(), QStringLiteral("Печатные формы Tesvik"));
    EXPECT_EQ(trees.front()->Engine, nullptr);
    ASSERT_FALSE(boxTexts().isEmpty());
    EXPECT_TRUE(boxTexts().last().startsWith(QStringLiteral("Ошибка загрузки пакета"))) << boxTexts().last().toStdString();
}

TEST_F(ReportTreeTest, APrintFormTreeHandsTheChosenFormToItsEngine) {
    // Copies the recording sample in as the MxDornal package, so the text print-form engine can
    // load.
    installPrintFormPackage();
    // REPDATA is bound as a byte-array parameter. It is what the engine later receives as
    // REPTEMPLATE.
    exec(QStringLiteral("insert into MX_REPPT (ID, IDPARENT, NAME, NAMEUP, ISFOLDER, DESCR, REPDATA) values (5, 900, "
                        "'Чек', 'ЧЕК', 0, 'кассовый', ?)"),
         {QByteArray("receipt template")});
    run(QStringLiteral("uses COMMONFORM; begin ReportPrTxShowTree; end."));
    const QList<TRepPrTreeFm*> trees = TopLevels<TRepPrTreeFm>();
    ASSERT_EQ(trees.size(), 1);
    TRepPrTreeFm* fm = trees.front();
    EXPECT_EQ(fm->objectName(), QStringLiteral("RepPrTreeFm"));
    ASSERT_NE(fm->Engine, nullptr);
    // The window uses the text engine of the print-form module; the graphic engine is never loaded
    // for this window.
    EXPECT_EQ(fm->Engine, printForms->TextEngine());
    EXPECT_EQ(printForms->GraphicEngine(), nullptr);
    fm->Tree->TreeView->setCurrentItem(NodeNamed(fm->Tree, QStringLiteral("Чек")));
    EXPECT_EQ(fm->StatusText(), QStringLiteral("Id=5 кассовый"));
    ui.answers = {data::mrYes};
    fm->SelectA->trigger();
    EXPECT_EQ(boxTexts().last(), QStringLiteral("Загрузить печатную форму Чек в редактор?"));
    // The sample engine logs each property set and each command. After Yes, the template, name and
    // id are set, in that order, before DESIGN runs.
    EXPECT_EQ(fm->Engine->GetProp(QStringLiteral("TEST.LOG")),
              QStringLiteral("set REPTEMPLATE=receipt template\nset REPNAME=Чек\nset REPID=5\nrun DESIGN"));
    // The engine's package cannot go while the engine lives.
    run(QStringLiteral("uses PLUGIN; begin PlugUnloadPackByName('MxDornal'); end."));
    // Asking the plug-in module to unload MxDornal while the window's engine lives leaves the
    // package listed.
    EXPECT_NE(plugins->FindPluginPackage(QStringLiteral("MxDornal")), -1);
}

} // namespace
