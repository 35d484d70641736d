// Cube templates through the designer window: every template the demo and
// the tests hold is stored byte for byte as it was read when the user
// changed nothing, and the designer holds all that each one says; the
// captions and the fact order the user leaves or sets survive a save and a
// reopen; the designer's preview shows the facts in the order of the
// script's cube window.
#include "cubewindowfixture.h"
#include "support/testfiles.h"
#include "support/widgets/keys.h"
#include "support/widgets/modal.h"

#include "data/messageboxui.h"
#include "olap/designer/cubedesignfm.h"
#include "olap/designer/cubedesignhandlers.h"
#include "olap/designer/cubelookpage.h"
#include "platform/widgets/datasetgrid.h"
#include "olap/engine/cubedefinition.h"
#include "olap/engine/cubeprogress.h"
#include "olap/engine/gridinfo.h"
#include "olap/grid/hiercubegrid.h"
#include "olap/window/cubefm.h"
#include "olap/window/cubewindow.h"
#include "support/deadline.h"

#include <QDirIterator>
#include <QLineEdit>
#include <QListWidget>
#include <QTest>
#include <QToolBar>
#include <algorithm>
#include <gtest/gtest.h>

using namespace tamsel;
using namespace tamsel::olap;

namespace {

struct Template {
    QString name;
    QString text;
};

// The templates of the demo and of the test tools (every *.cube file), and
// those the window tests build their cubes from.
std::vector<Template> AllTemplates() {
    std::vector<Template> out;
    const QString root = test::sourceDir();
    for (const char* folder : {"tools/demodb/cubes", "tests"}) {
        QDirIterator it(root + QLatin1Char('/') + QLatin1String(folder), {QStringLiteral("*.cube")}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            out.push_back({path.mid(root.size() + 1), test::readTextFile(path)});
        }
    }
    out.push_back({QStringLiteral("SalesDefinition"), cubewindowtest::SalesDefinition()});
    out.push_back({QStringLiteral("SalesDefinition with a user fact"),
                   cubewindowtest::SalesDefinition("SALES", 1, QStringLiteral("\"Продажи\" * 2"))});
    out.push_back({QStringLiteral("AccountsDefinition"), cubewindowtest::AccountsDefinition()});
    out.push_back({QStringLiteral("MonthlySalesDefinition"), cubewindowtest::MonthlySalesDefinition()});
    return out;
}

// What a reader makes of a definition, whatever its entry numbers and
// the order of its role groups among each other: the writer's text of it
// with the fields in the designer's layout order.
QString Meaning(TCubeDefinition d) {
    auto group = [](const TCubeFieldDef& f) { return f.VidField >= frFilter && f.VidField <= frFact ? f.VidField : 0; };
    std::stable_sort(d.Fields.begin(), d.Fields.end(),
                     [&](const TCubeFieldDef& a, const TCubeFieldDef& b) { return group(a) < group(b); });
    return CubeDefinitionText(d);
}

// The facts of a cube window in the order its header shows them.
QStringList WindowFacts(TCubeFm& fm) {
    QStringList facts;
    TGridInfo& view = *fm.Grid->GridInfo();
    for (const TSubLevelNode* column : view.DataColumns()) {
        const QString caption = view.SummarySettings().GetItem(column->Fact)->DisplayName();
        if (!facts.contains(caption))
            facts << caption;
    }
    return facts;
}

// A designer shown on a template, its store recording what it is given.
struct ShownDesigner {
    data::RecordingMessageBoxUi boxes;
    data::ScopedMessageBoxUi scoped{boxes};
    QStringList stored;
    TCubeDesignFm fm;

    explicit ShownDesigner(const QString& text) {
        SetCubeDefinitionStore([this](int, const QString& t) {
            stored << t;
            return true;
        });
        fm.TemplateId = 5;
        fm.TemplateName = QStringLiteral("Продажи");
        fm.LoadDefinitionText(text);
        fm.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&fm, tamsel::test::kDeadlineMs));
    }
    ~ShownDesigner() { SetCubeDefinitionStore({}); }
    // Ctrl+S, as the user stores the template; the text stored.
    QString save() {
        const qsizetype before = stored.size();
        test::PressKey(fm.PageControl->currentWidget(), Qt::CTRL | Qt::Key_S);
        return stored.size() == before + 1 ? stored.last() : QString();
    }
};

}  // namespace

TEST(CubeTemplates, EveryTemplateIsStoredAsItWasReadAndTheDesignerHoldsAllItSays) {
    const std::vector<Template> templates = AllTemplates();
    ASSERT_GE(templates.size(), 6u) << "the demo's and the tools' templates were not found";
    for (const Template& t : templates) {
        SCOPED_TRACE(t.name.toStdString());
        ShownDesigner d(t.text);
        EXPECT_EQ(d.save(), t.text);
        EXPECT_EQ(Meaning(d.fm.BuildDefinition()), Meaning(ReadCubeDefinition(t.text, d.fm.LookPage->ReadStart())));
        // Stored again, the same bytes.
        EXPECT_EQ(d.save(), t.text);
        EXPECT_TRUE(d.boxes.shown.empty());
    }
}

// The demo's fact "Сумма продаж" sums the field titled "Сумма", and a user
// fact follows it. Rows posted again with F4 and F10, a field renamed, the
// user fact moved up with Ctrl+Up and the template stored: the captions are
// kept, the facts are in the order the user set, in the designer opened
// again, in its preview and in the script's window alike.
TEST(CubeTemplates, CaptionsAndFactOrderSurviveASaveAndAReopen) {
    cubewindowtest::SalesObjects objects(3, 4);
    SetCubeProgressFactory({});
    const QString text = cubewindowtest::SalesDefinition("SALES", 1, QStringLiteral("\"Продажи\" * 2"));
    QString saved;
    {
        ShownDesigner d(text);
        EXPECT_EQ(d.fm.LayoutItems(frFact), (QStringList{QStringLiteral("Продажи"), QStringLiteral("Удвоенный")}));
        // The fields tab: every row edited and posted as it is, the row
        // dimension given another title.
        d.fm.SetTab(1);
        for (int n = 1; n <= d.fm.FieldsCds.recordCount(); ++n) {
            d.fm.FieldsCds.setRecNo(n);
            test::PressKey(d.fm.FieldsGrid, Qt::Key_F4);
            if (d.fm.FieldsCds.fieldByName(QStringLiteral("NAME")).asString() == QStringLiteral("REGION")) {
                d.fm.FldTitleEd->setFocus();
                QTest::keyClick(d.fm.FldTitleEd, Qt::Key_A, Qt::ControlModifier);
                test::TypeText(d.fm.FldTitleEd, QStringLiteral("Область"));
            }
            test::PressKey(d.fm.FieldsGrid, Qt::Key_F10);
            ASSERT_EQ(d.fm.FieldsCds.state(), dataset::TDataSetState::dsBrowse) << n;
        }
        EXPECT_EQ(d.fm.LayoutItems(frRow), QStringList{QStringLiteral("Область")});
        EXPECT_EQ(d.fm.LayoutItems(frFact), (QStringList{QStringLiteral("Продажи"), QStringLiteral("Удвоенный")}));
        // The order tab: the user fact moved to the top.
        d.fm.SetTab(3);
        d.fm.FactLb->setCurrentRow(1);
        test::PressKey(d.fm.FactLb, Qt::CTRL | Qt::Key_Up);
        EXPECT_EQ(d.fm.LayoutItems(frFact), (QStringList{QStringLiteral("Удвоенный"), QStringLiteral("Продажи")}));
        saved = d.save();
        ASSERT_FALSE(saved.isEmpty());
    }
    const TCubeDefinition def = ReadCubeDefinition(saved);
    ASSERT_EQ(def.Facts.size(), 2u);
    EXPECT_EQ(def.Facts[0].Caption, QStringLiteral("Удвоенный"));
    EXPECT_EQ(def.Facts[1].Caption, QStringLiteral("Продажи"));
    EXPECT_EQ(def.Facts[1].Name, QStringLiteral("AMOUNT"));

    // Opened again: as saved, and stored again unchanged, the same bytes.
    ShownDesigner again(saved);
    EXPECT_EQ(again.fm.LayoutItems(frFact), (QStringList{QStringLiteral("Удвоенный"), QStringLiteral("Продажи")}));
    EXPECT_EQ(again.fm.LayoutItems(frRow), QStringList{QStringLiteral("Область")});
    EXPECT_EQ(again.save(), saved);

    // The script's window and the designer's preview show the same order.
    TCubeWindowRequest request;
    request.Definition = saved;
    TCubeFm* script = OpenCubeWindow(request);
    ASSERT_TRUE(script);
    EXPECT_EQ(WindowFacts(*script), (QStringList{QStringLiteral("Удвоенный"), QStringLiteral("Продажи")}));
    delete script;
    InstallCubeDesignerHandlers();
    QStringList previewed;
    QToolBar* bar = again.fm.findChild<QToolBar*>();
    ASSERT_TRUE(bar);
    QWidget* preview = bar->widgetForAction(again.fm.CubePreviewA);
    ASSERT_TRUE(preview);
    EXPECT_TRUE(test::WhileModalOf<TCubeFm>([&] { QTest::mouseClick(preview, Qt::LeftButton); },
                                            [&](TCubeFm& window) {
                                                previewed = WindowFacts(window);
                                                window.close();
                                            }));
    EXPECT_EQ(previewed, (QStringList{QStringLiteral("Удвоенный"), QStringLiteral("Продажи")}));
    EXPECT_TRUE(again.boxes.shown.empty());
    SetCubePreviewHandler({});
    SetCubeDesignerFactory({});
}
