// A template changed in the designer window and saved with Ctrl+S keeps the
// order of its fields and facts: what the user did not touch stays where the
// template had it, a new item goes where the user put it or at the end.
#include "designerfixture.h"

#include "data/messagebox.h"
#include "olap/dialogs/cubedesignertreeedfm.h"
#include "olap/grid/xpcontrols.h"
#include "platform/widgets/datasetgrid.h"
#include "support/deadline.h"
#include "support/testfiles.h"
#include "support/widgets/keys.h"
#include "support/widgets/modal.h"

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <functional>

using namespace tamsel;
using namespace tamsel::olap;
using namespace designtest;

namespace {

// The demo's sales template (rows REGION, columns MONTH, filter PRODUCT,
// fact AMOUNT), with a field without a role after them and a calculated
// fact after the fact of AMOUNT.
TCubeDefinition SalesTemplate() {
    TCubeDefinition def =
        ReadCubeDefinition(LoadCubeDefinitionFile(test::sourceDir() + "/tools/demodb/cubes/sales.cube"));
    TCubeFieldDef note = def.Fields.at(0);
    note.FieldName = "NOTE";
    note.Title = "Примечание";
    note.VidField = frNone;
    def.Fields.push_back(note);
    TCubeFactDef share;
    share.Caption = "Доля";
    share.Name = "Доля";
    share.Formula = "\"Сумма продаж\" / 100";
    share.IsUser = true;
    share.Functions = {{0, {{0, ""}}}};
    def.Facts.push_back(share);
    return def;
}

TCubeFieldDef NewField(const QString& name, const QString& title, int role) {
    TCubeFieldDef f;
    f.FieldName = name;
    f.Title = title;
    f.VidField = role;
    return f;
}

TCubeFieldDef& FieldNamed(TCubeDefinition& def, const QString& name) {
    for (TCubeFieldDef& f : def.Fields)
        if (f.FieldName == name)
            return f;
    throw std::runtime_error("no field " + name.toStdString());
}

void EraseField(TCubeDefinition& def, const QString& name) {
    std::erase_if(def.Fields, [&](const TCubeFieldDef& f) { return f.FieldName == name; });
}

QStringList FieldNames(const QString& text) {
    QStringList names;
    for (const TCubeFieldDef& f : ReadCubeDefinition(text).Fields)
        names << f.FieldName;
    return names;
}

class SavedOrder : public DesignerTest {
protected:
    void clickTab(int index) {
        QTabBar* bar = fm->PageControl->tabBar();
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(index).center());
        ASSERT_EQ(fm->PageControl->currentIndex(), index);
    }
    // A click on the field's name in the grid of tab 1.
    void clickField(const QString& name) {
        widgets::TDataSetGrid* grid = fm->FieldsGrid;
        for (int row = 0; row < grid->model()->rowCount(); ++row) {
            const QModelIndex cell = grid->model()->index(row, 1);
            if (cell.data().toString() != name)
                continue;
            QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(cell).center());
            ASSERT_EQ(fm->FieldsCds.fieldByName("NAME").asString(), name);
            return;
        }
        FAIL() << "no row " << name.toStdString();
    }
    void clickFact(const QString& caption) {
        const auto found = fm->TreeSum->findItems(caption, Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1) << caption.toStdString();
        QTest::mouseClick(fm->TreeSum->viewport(), Qt::LeftButton, {},
                          fm->TreeSum->visualItemRect(found.first()).center());
        ASSERT_EQ(fm->TreeSum->currentItem(), found.first());
    }
    void clickLayoutItem(QListWidget* list, const QString& text) {
        const auto found = list->findItems(text, Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1) << text.toStdString();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(found.first()).center());
        ASSERT_EQ(list->currentItem(), found.first());
    }
    // The designer made the active window itself (a window of its own, such
    // as a prompt gone, counts as active too for the window system).
    void activate() {
        fm->activateWindow();
        ASSERT_TRUE(QTest::qWaitFor([this] { return QApplication::activeWindow() == fm.get(); },
                                    tamsel::test::kDeadlineMs));
    }
    void key(QKeyCombination k) { QTest::keyClick(QApplication::focusWidget(), k.key(), k.keyboardModifiers()); }
    // In the focused role box: Home, then Down until the role shows.
    void chooseRole(int role) {
        ASSERT_EQ(QApplication::focusWidget(), fm->FldVidCb);
        key(Qt::Key_Home);
        for (int i = 0; i < fm->FldVidCb->count() && fm->FldVidCb->currentData().toInt() != role; ++i)
            key(Qt::Key_Down);
        ASSERT_EQ(fm->FldVidCb->currentData().toInt(), role);
    }
    // Tab 1: Ins, the name, Tab, the title, Tab, the role, F10.
    void insertField(const QString& name, const QString& title, int role) {
        clickTab(1);
        key(Qt::Key_Insert);
        ASSERT_EQ(QApplication::focusWidget(), fm->FldNameCb);
        test::TypeText(QApplication::focusWidget(), name);
        key(Qt::Key_Tab);
        test::TypeText(QApplication::focusWidget(), title);
        key(Qt::Key_Tab);
        chooseRole(role);
        key(Qt::Key_F10);
    }
    // Tab 1: the row clicked, F4, Tab to the title.
    void editField(const QString& name) {
        clickTab(1);
        clickField(name);
        key(Qt::Key_F4);
        key(Qt::Key_Tab);
        ASSERT_EQ(QApplication::focusWidget(), fm->FldTitleEd);
    }
    void deleteField(const QString& name) {
        clickTab(1);
        clickField(name);
        ui.answers = {data::mrYes};
        key(Qt::Key_Delete);
    }
    // Tab 2: the fact clicked, its formula replaced as typed, Enter.
    void typeFormula(const QString& formula) {
        QTest::mouseClick(fm->FormulaEd, Qt::LeftButton);
        key(Qt::CTRL | Qt::Key_A);
        test::TypeText(fm->FormulaEd, formula + "\n");
    }
};

TEST_F(SavedOrder, AChangeMadeInTheWindowKeepsTheTemplatesOrder) {
    const TCubeDefinition sales = SalesTemplate();
    const QString templateText = CubeDefinitionText(sales);
    struct Case {
        const char* change;
        std::function<void()> act;
        std::function<void(TCubeDefinition&)> expect;
    } cases[] = {
        {"a calculated fact added",
         [&] {
             clickTab(2);
             clickFact("Сумма продаж");
             test::WhenModalOf<TCubeDesignerTreeEdFm>([](TCubeDesignerTreeEdFm& prompt) {
                 test::TypeText(prompt.Edit, "Наценка\n");
             });
             key(Qt::Key_Insert);
             // The prompt has gone: the window system gives the designer the keys again.
             activate();
             typeFormula("\"Сумма продаж\" * 2");
         },
         [](TCubeDefinition& def) {
             TCubeFactDef markup;
             markup.Caption = markup.Name = "Наценка";
             markup.Formula = "\"Сумма продаж\" * 2";
             markup.IsUser = true;
             markup.Functions = {{0, {{0, ""}}}};
             def.Facts.push_back(markup);
         }},
        {"a calculated fact's formula edited",
         [&] {
             clickTab(2);
             clickFact("Доля");
             typeFormula("\"Сумма продаж\" / 1000");
         },
         [](TCubeDefinition& def) { def.Facts[1].Formula = "\"Сумма продаж\" / 1000"; }},
        {"a calculated fact removed",
         [&] {
             clickTab(2);
             clickFact("Доля");
             ui.answers = {data::mrYes};
             key(Qt::Key_Delete);
         },
         [](TCubeDefinition& def) { def.Facts.pop_back(); }},
        {"a dimension added",
         [&] { insertField("MANAGER", "Менеджер", frRow); },
         [](TCubeDefinition& def) { def.Fields.push_back(NewField("MANAGER", "Менеджер", frRow)); }},
        {"a dimension added and put first of the rows",
         [&] {
             insertField("MANAGER", "Менеджер", frRow);
             clickTab(3);
             clickLayoutItem(fm->RowLb, "Менеджер");
             key(Qt::CTRL | Qt::Key_Up);
         },
         [](TCubeDefinition& def) {
             def.Fields.insert(def.Fields.begin(), NewField("MANAGER", "Менеджер", frRow));
         }},
        {"a dimension removed", [&] { deleteField("PRODUCT"); },
         [](TCubeDefinition& def) { EraseField(def, "PRODUCT"); }},
        {"a dimension renamed",
         [&] {
             editField("MONTH");
             key(Qt::CTRL | Qt::Key_A);
             test::TypeText(fm->FldTitleEd, "Период");
             key(Qt::Key_F10);
         },
         [](TCubeDefinition& def) { FieldNamed(def, "MONTH").Title = "Период"; }},
        {"a column dimension made the second row dimension",
         [&] {
             editField("MONTH");
             key(Qt::Key_Tab);
             chooseRole(frRow);
             key(Qt::Key_F10);
         },
         [](TCubeDefinition& def) { FieldNamed(def, "MONTH").VidField = frRow; }},
        // The filter list now reads "Товар", "Регион": the edited field is
        // the one that moves, behind the filter it follows.
        {"a row dimension made the second filter",
         [&] {
             editField("REGION");
             key(Qt::Key_Tab);
             chooseRole(frFilter);
             key(Qt::Key_F10);
         },
         [](TCubeDefinition& def) {
             TCubeFieldDef region = FieldNamed(def, "REGION");
             region.VidField = frFilter;
             EraseField(def, "REGION");
             def.Fields.insert(def.Fields.begin() + 2, region);
         }},
        {"a fact source added",
         [&] { insertField("QTY", "Количество", frFact); },
         [](TCubeDefinition& def) {
             def.Fields.push_back(NewField("QTY", "Количество", frFact));
             TCubeFactDef qty;
             qty.Caption = "Количество";
             qty.Name = "QTY";
             qty.Functions = {{0, {{0, ""}}}};
             def.Facts.push_back(qty);
         }},
        {"a fact source removed", [&] { deleteField("AMOUNT"); },
         [](TCubeDefinition& def) {
             EraseField(def, "AMOUNT");
             def.Facts.erase(def.Facts.begin());
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.change);
        fm = std::make_unique<TCubeDesignFm>();
        fm->TemplateName = "Продажи";
        fm->TemplateId = 7;
        fm->LoadDefinitionText(templateText);
        fm->show();
        activate();
        ui.shown.clear();
        stored.clear();

        c.act();
        test::EndModalDrivers();
        ASSERT_TRUE(fm->Modified());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_S, Qt::ControlModifier);
        ASSERT_EQ(stored.size(), 1u);

        TCubeDefinition expected = sales;
        c.expect(expected);
        // The order first (a shorter message), then the whole text.
        const QStringList order = FieldNames(stored[0].text);
        EXPECT_EQ(order, FieldNames(CubeDefinitionText(expected)));
        if (order == FieldNames(CubeDefinitionText(expected))) {
            EXPECT_EQ(stored[0].text, CubeDefinitionText(expected));
        }
        // No box but the question before a deletion (a refused row or
        // formula would show one).
        for (const QString& box : boxes())
            EXPECT_EQ(box, "Удалить текущую запись?");
    }
}

}  // namespace
