/*
 * Fixture support for the cube designer tests. SetUp builds a data module holding a client dataset
 * SALES with three fields and routes message boxes to the test's ui. It replaces the store,
 * preview and file-name hooks with lambdas that record into stored, previews and the fileNames
 * queue. It then creates the form with a fixed template name and id. TearDown undoes this in
 * reverse order. The helpers drive the field table, answer the name prompt, read the fact tree's
 * ticks and build a sample definition.
 */
#include "designerfixture.h"

#include "data/languagesettings.h"
#include "data/sqlobject.h"
#include "olap/dialogs/cubedesignertreeedfm.h"
#include "olap/grid/xpcontrols.h"
#include "platform/dataset/dataset.h"
#include "support/boxtexts.h"

#include <QLineEdit>
#include <QEvent>
#include <QTimer>

using namespace tamsel;
using namespace tamsel::olap;

namespace designtest {

void DesignerTest::SetUp() {
    md = std::make_unique<data::TDataMd>();
    scopedUi = std::make_unique<data::ScopedMessageBoxUi>(ui);
    data::SetLanguageLoaded(true);  // the program's own boxes, answered by the test
    ASSERT_EQ(data::CreateSQL(0, data::oClientDataSet, "SALES", false), 0);
    dataset::TDataSet* sales = md->FindSQLDataSet("SALES");
    ASSERT_NE(sales, nullptr);
    // The field definitions come before createDataSet, which builds the dataset from them.
    sales->fieldDefs().add("REGION", dataset::ftString, 20);
    sales->fieldDefs().add("MONTH", dataset::ftInteger);
    sales->fieldDefs().add("AMOUNT", dataset::ftFloat);
    sales->createDataSet();

    // Every call is recorded, including one answered false, so a failing store still leaves an
    // entry in stored.
    SetCubeDefinitionStore([this](int id, const QString& text) {
        stored.push_back({id, text});
        return storeAnswer;
    });
    // The name and text are joined by a newline; the preview test compares against "Продажи\n"
    // followed by the definition text.
    SetCubePreviewHandler([this](QWidget* owner, int id, const QString& name, const QString& text) {
        EXPECT_EQ(owner, fm.get());
        previews.push_back({id, name + "\n" + text});
    });
    TCubeDesignDialogs dialogs;
    // Each dialog takes the next queued name; an empty queue gives an empty QString. The hooks in
    // place before are kept so TearDown can restore them.
    dialogs.FileName = [this](QWidget*, bool) { return fileNames.isEmpty() ? QString() : fileNames.takeFirst(); };
    previousDialogs = SetCubeDesignDialogs(dialogs);

    fm = std::make_unique<TCubeDesignFm>();
    // The name shows up in box texts and in previews, and id 7 is what the store and preview tests
    // expect.
    fm->TemplateName = "Продажи";
    fm->TemplateId = 7;
}

// The form goes first, while the hooks and data module it may use still exist. The hooks are
// cleared because their lambdas capture this fixture.
void DesignerTest::TearDown() {
    fm.reset();
    SetCubeDefinitionStore({});
    SetCubePreviewHandler({});
    SetCubeDesignDialogs(previousDialogs);
    data::SetLanguageLoaded(false);
    scopedUi.reset();
    md->FreeAllObjects();
    md.reset();
}

QStringList DesignerTest::boxes() const { return tamsel::test::BoxTexts(ui); }

// The role is stored as VIDFIELD, one of the fr values such as frRow or frFilter.
void DesignerTest::addField(const QString& name, const QString& title, int role) {
    fm->InsertField();
    fm->FieldsCds.fieldByName("NAME").setAsString(name);
    fm->FieldsCds.fieldByName("TITLE").setAsString(title);
    fm->FieldsCds.fieldByName("VIDFIELD").setAsInteger(role);
    fm->PostField();
}

void DesignerTest::gotoField(const QString& name) {
    ASSERT_TRUE(fm->FieldsCds.locate("NAME", name, {}));
}

// Edits the row that gotoField located, so the name itself is never changed.
void DesignerTest::changeField(const QString& name, const QString& title, int role) {
    gotoField(name);
    fm->EditField();
    fm->FieldsCds.fieldByName("TITLE").setAsString(title);
    fm->FieldsCds.fieldByName("VIDFIELD").setAsInteger(role);
    fm->PostField();
}

void DesignerTest::answerPrompts(const QStringList& names) {
    promptNames = names;
    // The callback is shared so the watcher can hold it after this function returns.
    auto answer = std::make_shared<std::function<void()>>();
    // Each showing of the prompt takes the next name; a missing one cancels.
    *answer = [this] {
        // Deferred to the event loop so that accept or reject reaches the prompt after it has been
        // shown, not while the Show event is still being delivered.
        QTimer::singleShot(0, fm.get(), [this] {
            if (!fm->NameFm->isVisible())
                return;
            if (promptNames.isEmpty()) {
                fm->NameFm->reject();
                return;
            }
            fm->NameFm->Edit->setText(promptNames.takeFirst());
            fm->NameFm->accept();
        });
    };
    struct ShowWatcher : QObject {
        std::shared_ptr<std::function<void()>> onShow;
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() == QEvent::Show)
                (*onShow)();
            // Returning false lets the Show event go on to the prompt.
            return false;
        }
    };
    auto* watcher = new ShowWatcher;
    // Parented to the prompt, so the watcher is deleted together with it.
    watcher->setParent(fm->NameFm);
    watcher->onShow = answer;
    fm->NameFm->installEventFilter(watcher);
}

// For each fact and function node that is checked or has a checked sub node, this yields "fact:
// function(sub, ...)". "[off]" follows the function when only its sub nodes are ticked, as in
// "Доля: Сумма(значение)".
QStringList DesignerTest::ticks() const {
    QStringList out;
    for (int i = 0; i < fm->TreeSum->topLevelItemCount(); ++i) {
        auto* fact = TXPCheckTreeView::AsNode(fm->TreeSum->topLevelItem(i));
        for (int m = 0; m < fact->childCount(); ++m) {
            TXPCheckTreeNode* fn = fact->ChildNode(m);
            QStringList subs;
            for (int n = 0; n < fn->childCount(); ++n)
                if (fn->ChildNode(n)->CheckState() == csChecked)
                    subs << fn->ChildNode(n)->text(0);
            if (fn->CheckState() == csChecked || !subs.isEmpty())
                out << fact->text(0) + ": " + fn->text(0) + (fn->CheckState() == csChecked ? "" : "[off]") + "(" +
                           subs.join(", ") + ")";
        }
    }
    return out;
}

TCubeDefinition DesignerTest::sampleDefinition() {
    TCubeDefinition def;
    def.DataSources.push_back({"", "SALES", 1, "Продажи по регионам"});
    def.DataSources.push_back({"", "REGIONS", 0, ""});
    // Every field is copied from note, so it keeps TypeField "String" unless that is set again.
    // The region field does not set it.
    TCubeFieldDef note;
    note.FieldName = "NOTE";
    note.Title = "NOTE_0";
    note.TypeField = "String";
    TCubeFieldDef region = note;
    region.FieldName = "REGION";
    region.Title = "Регион";
    region.VidField = frRow;
    region.LookupDbName = "REGIONS";
    region.LookupId = "ID";
    region.LookupIdParent = "PARENT";
    region.LookupName = "CAPTION";
    TCubeFieldDef month = note;
    month.FieldName = "MONTH";
    month.Title = "Месяц";
    month.VidField = frColumn;
    month.TypeField = "Integer";
    TCubeFieldDef amount = note;
    amount.FieldName = "AMOUNT";
    amount.Title = "Сумма продаж";
    amount.VidField = frFact;
    amount.TypeField = "Float";
    amount.IsCalc = 1;
    def.Fields = {note, region, month, amount};
    TCubeFactDef sum;
    sum.Caption = "Сумма продаж";
    sum.Name = "AMOUNT";
    // The definition test reads this function as "Колич(значение, % стр.)", and share's single
    // function below as "Сумма(значение)".
    sum.Functions = {{1, {{0, ""}, {3, "0.0%"}}}};
    TCubeFactDef share;
    share.Caption = "Доля";
    share.Name = "SHARE";
    share.IsUser = true;
    share.Formula = "\"Сумма продаж\".\"Сумма\" / 2";
    share.Functions = {{0, {{0, "#,##0"}}}};
    def.Facts = {sum, share};
    def.Visual.WordWrap = true;
    def.Visual.Normal = false;
    def.Visual.XP = true;
    def.Visual.TemplateName = "12";
    def.Visual.Colors[vcCaption] = 0x00FF00;
    def.Visual.ColorDefault[vcLabel] = true;
    def.Visual.Fonts[vfData].Style = fsItalic;
    def.Visual.Fonts[vfCaption].Style = fsBold;
    return def;
}

}  // namespace designtest
