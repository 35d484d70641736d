// The cube template tree window opened by CubeShowTree: one instance over
// MX_CUBE, its status line, Enter on a folder and on a template, and the
// shared node dialog outliving it.
#include "reptreefixture.h"

#include "data/messagebox.h"
#include "olap/cubedm.h"
#include "support/deadline.h"
#include "workbench/cubetreefm.h"

#include <QTest>
#include <stdexcept>

using namespace tamsel;
using namespace tamsel::test;
using workbench::TCubeTreeFm;

namespace {

struct RecordingDesigner : olap::TCubeDesignerPort {
    explicit RecordingDesigner(QStringList* c) : calls(c) {}
    void Prepare(const QString& caption, const QString&, int id) override {
        *calls << caption + QStringLiteral(" #") + QString::number(id);
    }
    void LoadDefinitionText(const QString& text) override { *calls << text; }
    void ShowModal() override {}
    QStringList* calls;
};

class CubeTreeTest : public ReportTreeTest {
protected:
    // The base set-up comes first because it brings up the script host and database the cube data
    // module works on. The tree is then installed and the designer factory swapped before any
    // window can ask for a designer.
    void SetUp() override {
        ReportTreeTest::SetUp();
        cubes = std::make_unique<olap::TCubeDm>();
        workbench::InstallCubeTree();
        // Each designer the tree asks for writes into designed. The factory it replaces is kept in
        // previous so TearDown can put it back.
        previous = olap::SetCubeDesignerFactory([this] { return std::make_unique<RecordingDesigner>(&designed); });
        // Three rows: root folder 20 (description 'все кубы'), folder 21 under it, and template 22
        // 'Продажи' (description 'по месяцам'). NAMEUP holds the upper-case name the uniqueness
        // check compares.
        exec(QStringLiteral("insert into MX_CUBE (ID, IDPARENT, NAME, NAMEUP, ISFOLDER, DESCR) values "
                            "(20, 0, 'Кубы', 'КУБЫ', 1, 'все кубы'), (21, 20, 'Архив', 'АРХИВ', 1, ''), "
                            "(22, 20, 'Продажи', 'ПРОДАЖИ', 0, 'по месяцам')"));
        // This stored definition is the text Enter on 'Продажи' hands to the designer after
        // Prepare.
        cubes->SaveCubeDefinition(22, QStringLiteral("[CUBE_DATASET]"));
    }
    void TearDown() override {
        // Undoes SetUp in reverse order: the factory and the installed tree go first. The base
        // TearDown deletes the tree windows while the cube data module still exists, and only then
        // is the module freed.
        olap::SetCubeDesignerFactory(std::move(previous));
        workbench::UninstallCubeTree();
        ReportTreeTest::TearDown(); // closes the tree windows first
        cubes.reset();
    }
    // Enter on the node of that name, as a person selects and chooses it.
    void enterOn(TCubeTreeFm* fm, const QString& name) {
        // Makes the node current and gives the view focus, so the Return key goes to the tree view
        // as a user's key press would.
        fm->Tree->TreeView->setCurrentItem(NodeNamed(fm->Tree, name));
        fm->Tree->TreeView->setFocus();
        QTest::keyClick(fm->Tree->TreeView, Qt::Key_Return);
    }
    std::unique_ptr<olap::TCubeDm> cubes;
    olap::TCubeDesignerFactory previous;
    QStringList designed;
};

// Two calls in one script and a third in a later run must still leave exactly one window. output()
// staying empty shows the script printed nothing.
TEST_F(CubeTreeTest, CubeShowTreeOpensOneWindowOverTheCubeTemplates) {
    run(QStringLiteral("uses COMMONFORM; begin CubeShowTree; CubeShowTree; end."));
    run(QStringLiteral("uses COMMONFORM; begin CubeShowTree; end."));
    EXPECT_EQ(output(), QStringList());
    const QList<TCubeTreeFm*> trees = TopLevels<TCubeTreeFm>();
    ASSERT_EQ(trees.size(), 1);
    TCubeTreeFm* fm = trees.front();
    EXPECT_EQ(fm->objectName(), QStringLiteral("CubeTreeFm"));
    EXPECT_EQ(fm->windowTitle(), QStringLiteral("Шаблоны Кубов OLAP"));
    EXPECT_TRUE(fm->isVisible());
    // With nothing chosen yet the status line shows the root folder: its id, a space and its
    // DESCR.
    EXPECT_EQ(fm->StatusText(), QStringLiteral("Id=20 все кубы"));
    fm->Tree->TreeView->setCurrentItem(NodeNamed(fm->Tree, QStringLiteral("Продажи")));
    EXPECT_EQ(fm->StatusText(), QStringLiteral("Id=22 по месяцам"));

    // Template names are unique (in any case), folder names are not.
    fm->Tree->TreeView->setCurrentItem(NodeNamed(fm->Tree, QStringLiteral("Кубы")));
    // Under 'Кубы' there is already the template 'Продажи'. Its upper-case name matches 'продажи',
    // so the node dialog refuses the new template with a box.
    insertNode(fm, QStringLiteral("продажи"), false);
    EXPECT_EQ(boxTexts().last(), QStringLiteral("Имя узла не уникально: \"продажи\""));
    fm->Tree->TreeView->setCurrentItem(NodeNamed(fm->Tree, QStringLiteral("Кубы")));
    // The same name as a folder is accepted. Two rows then carry NAMEUP 'ПРОДАЖИ': template 22 and
    // the new folder.
    insertNode(fm, QStringLiteral("Продажи"), true);
    EXPECT_EQ(value(QStringLiteral("select count(*) from MX_CUBE where NAMEUP='ПРОДАЖИ'")).toInt(), 2);
    // New rows take their ids from MX_REPID.
    EXPECT_GT(value(QStringLiteral("select max(ID) from MX_CUBE")).toInt(), 0);
}

// Enter on a folder only flips its expanded state. Enter on a template asks first, and opens the
// designer only on Yes.
TEST_F(CubeTreeTest, EnterTogglesAFolderAndOffersATemplateToTheDesigner) {
    workbench::ShowCubeTree();
    TCubeTreeFm* fm = TopLevels<TCubeTreeFm>().front();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(fm, tamsel::test::kDeadlineMs));
    QTreeWidgetItem* folder = NodeNamed(fm->Tree, QStringLiteral("Кубы"));
    ASSERT_NE(folder, nullptr);
    // The state before the key is recorded, so the check holds whichever way the folder started.
    // The box count shows Enter on a folder asked nothing.
    const bool expanded = folder->isExpanded();
    const size_t boxes = boxTexts().size();
    enterOn(fm, QStringLiteral("Кубы"));
    EXPECT_NE(folder->isExpanded(), expanded);
    EXPECT_EQ(boxTexts().size(), boxes);

    // Answers are used in order, one per box: the first Enter on the template gets No and the
    // designer list stays empty, the second gets Yes.
    ui.answers = {data::mrNo, data::mrYes};
    enterOn(fm, QStringLiteral("Продажи"));
    EXPECT_EQ(boxTexts().last(), QStringLiteral("Загрузить Куб OLAP Продажи в редактор?"));
    EXPECT_EQ(designed, QStringList());
    enterOn(fm, QStringLiteral("Продажи"));
    EXPECT_EQ(designed, (QStringList{"Дизайнер OLAP Куба - Продажи #22", "[CUBE_DATASET]"}));

    // Closing the window keeps the node dialog for the other tree windows.
    workbench::TTreeEditFm* shared = workbench::TTreeEditFm::Shared();
    ASSERT_NE(shared, nullptr);
    fm->close();
    QCoreApplication::processEvents();
    EXPECT_EQ(workbench::TTreeEditFm::Shared(), shared);
    workbench::ShowReportTree();
    EXPECT_EQ(TopLevels<workbench::TRepTreeFm>().front()->EditDialog, shared);
}

} // namespace
