// The entry panels and picker controls on their own: property lists and
// values by name, widths, the labelled panel, keys and read-only, the SQL
// object they own, and the list and tree pickers opened with F2.
#include "pickersfixture.h"

#include "data/messagebox.h"
#include "data/sqlobject.h"
#include "support/deadline.h"
#include "workbench/mxdbtree.h"
#include "workbench/mxpickers.h"
#include "workbench/selectlistfm.h"
#include "workbench/treepickfm.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTest>
#include <QToolButton>

using namespace tamsel;
using namespace tamsel::workbench;

namespace {

// Each test gets a fresh 500x200 parent window. Controls built by make() are its children, so
// resetting the window in TearDown destroys them along with any picker forms they hold. changes
// counts OnChangeValue calls across all controls the test makes.
class PickerControls : public test::PickerTest {
protected:
    void SetUp() override {
        test::PickerTest::SetUp();
        // The window is not shown here. Tests that need focus, key presses or a modal picker call
        // showWindow() after they finish configuring.
        window = std::make_unique<QWidget>();
        window->resize(500, 200);
    }
    // The window and its controls are destroyed before the base fixture tears down.
    void TearDown() override {
        window.reset();
        test::PickerTest::TearDown();
    }
    // Every control is named CLIENT, so the test expects its picker form to be named CLIENT_Spr. C
    // must expose OnChangeValue with a TMxEnter00* parameter.
    template <class C> C* make() {
        auto* c = new C(window.get());
        c->setObjectName("CLIENT");
        c->move(10, 10);
        c->OnChangeValue = [this](TMxEnter00*) { ++changes; };
        return c;
    }
    // The fatal ASSERT inside this void helper leaves only the helper, not the test. A window that
    // never activates therefore shows up as this failure followed by whatever fails next.
    void showWindow() {
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get(), tamsel::test::kDeadlineMs));
    }
    // The list is seeded with "stale". Since the expected strings never contain it, the test
    // requires GetPropList to replace the list's contents rather than append to them.
    QStringList propList(TMxPanel* panel) {
        QStringList list{"stale"};
        panel->GetPropList(list);
        return list;
    }
    std::unique_ptr<QWidget> window;
    int changes = 0;
};

} // namespace

TEST_F(PickerControls, PropertyListsOfEveryKind) {
    // This string ends in a comma so that sql + enter joins directly into the single
    // comma-separated text the panels report.
    const QString sql = "SQLText:string,SQLIndex:integer,SQLConnectionIndex:integer,SQLConnectionName:string,";
    const QString enter = "WidthName=integer,ImageIndex=integer,BtCaption=string,EmptyText=string,ReadOnly=boolean";
    const QString geometry = "Width=integer,Height=integer,Top=integer,Left=integer,Visible=boolean";
    QStringList list;
    make<TMxEnterOne>()->GetPropList(list);
    EXPECT_EQ(list.join(','), sql + enter + ",ValueName=variant,ValueId=variant");
    // These plain panel checks clear the list by hand between calls. The labelled panel below goes
    // through propList, which seeds a stale entry instead.
    list.clear();
    make<TMxEnterMore>()->GetPropList(list);
    EXPECT_EQ(list.join(','), sql + enter + ",ValueName=string,ValueId=string,CountValues=integer");
    list.clear();
    make<TMxEnterOneGrid>()->GetPropList(list);
    EXPECT_EQ(list.join(','), sql + enter + ",ValueName=variant,ValueId=variant");
    list.clear();
    make<TMxEnterOneTree>()->GetPropList(list);
    EXPECT_EQ(list.join(','), sql + enter +
                                  ",ValueName=variant,ValueId=variant,TABLENAME=string,FIELDID=string,"
                                  "FIELDIDPARENT=string,FIELDISFOLDER=string,FieldNameUp=string,FieldName=string,"
                                  "FieldSortOrder=string,FieldDescription=string,WhereSQL=string,FormCaption=string");
    // The labelled panel reports its own geometry and label names first, followed by the complete
    // list of the panel it holds.
    auto* label = new TMxLabel(window.get());
    label->SetObjPanel(make<TMxEnterOne>());
    EXPECT_EQ(propList(label).join(','),
              geometry + ",IsLabel=boolean,IsLabelTop=boolean,IsNotEmpty=boolean,WidthLabel=integer,TextLabel=string," +
                  sql + enter + ",ValueName=variant,ValueId=variant");
}

TEST_F(PickerControls, ValuesByNameAndFailingConversions) {
    auto* one = make<TMxEnterOne>();
    // The geometry names belong to the labelled panel only.
    const int width = one->width();
    // Geometry names are not known to a bare panel. PropFound turns false, the width stays the
    // same, and reading the name back yields an invalid QVariant.
    one->SetPropValue("WIDTH", 400);
    EXPECT_FALSE(one->PropFound);
    EXPECT_EQ(one->width(), width);
    EXPECT_FALSE(one->GetPropValue("width").isValid());

    // Property names are matched after trimming and without regard to case, so " valueid " reaches
    // ValueId.
    one->SetPropValue(" valueid ", "17");
    one->SetPropValue("ValueName", "Петров Пётр");
    EXPECT_TRUE(one->PropFound);
    EXPECT_EQ(one->GetPropValue("VALUEID"), QVariant("17"));
    EXPECT_EQ(one->EditName()->text(), ""); // the shown name is the picker's to set
    one->SetPropValue("FORMCAPTION", "Клиенты");
    EXPECT_EQ(one->Form()->windowTitle(), "Клиенты");
    EXPECT_EQ(one->GetPropValue("sqlconnectionname"), QVariant("MAIN"));
    EXPECT_GE(one->GetPropValue("SQLINDEX").toInt(), 0);
    one->SetPropValue("readonly", "true");
    EXPECT_EQ(one->GetPropValue("READONLY"), QVariant(true));
    // Each pair must throw: a non-number, a word that is not a boolean, a fraction with trailing
    // text, and a word for an index. 99999999999 is a number but exceeds the int range, whose
    // maximum is 2147483647.
    for (auto [name, value] : {std::pair{"WIDTHNAME", "wide"}, {"READONLY", "perhaps"}, {"IMAGEINDEX", "1.5x"},
                               {"SQLCONNECTIONINDEX", "zero"}, {"WIDTHNAME", "99999999999"}})
        EXPECT_THROW(one->SetPropValue(name, value), std::exception) << name;

    auto* more = make<TMxEnterMore>();
    // The quotes around 3 are stripped when the ids are read back.
    more->SetPropValue("VALUEID", "1,2,\"3\"");
    // Writing COUNTVALUES is accepted, since PropFound is true, but has no effect. Reading it back
    // returns 3, counted from the ids just set.
    more->SetPropValue("COUNTVALUES", 10);
    EXPECT_TRUE(more->PropFound);
    EXPECT_EQ(more->GetPropValue("COUNTVALUES"), QVariant(3));
    EXPECT_EQ(more->GetPropValue("VALUEID"), QVariant("1,2,3"));

    auto* tree = make<TMxEnterOneTree>();
    EXPECT_EQ(tree->GetPropValue("SQLINDEX"), QVariant(-1)); // never owns an SQL object
    tree->SetPropValue("TableName", "MX_MENU");
    tree->SetPropValue("FIELDNAMEUP", "NAMEUP");
    EXPECT_EQ(tree->Form()->TableName, "MX_MENU");
    EXPECT_EQ(tree->GetPropValue("fieldnameup"), QVariant("NAMEUP"));
    // With no caption written, the tree picker keeps its default title.
    EXPECT_EQ(tree->GetPropValue("FORMCAPTION"), QVariant("Выберите значение"));
}

TEST_F(PickerControls, WidthsOfNameEditAndCaption) {
    auto* one = make<TMxEnterOne>();
    // The button's frame is 4 wider than the button. If the button were 20 wide, the frame would
    // be 24, and SetWidthName(200) would leave the name edit at 200 - 24 - 2 = 174.
    const int frame = one->BtFrame()->width();
    EXPECT_EQ(frame, one->Bt()->width() + 4);
    one->SetWidthName(200);
    EXPECT_EQ(one->EditName()->width(), 200 - frame - 2);
    EXPECT_EQ(one->GetPropValue("WIDTHNAME"), QVariant(200)); // what was written
    // A negative width is not kept as written; the test expects the fallback of 150.
    one->SetWidthName(-5);
    EXPECT_EQ(one->WidthName(), 150);
    // Left to right: name edit, then the button's frame; the panel as wide.
    EXPECT_EQ(one->BtFrame()->x(), one->EditName()->width() + 2);
    EXPECT_EQ(one->width(), one->Bt()->x() + frame + 2);

    auto* label = new TMxLabel(window.get());
    label->SetObjPanel(make<TMxEnterOne>());
    // Setting IsLabel twice, in either case, still leaves exactly one QLabel named Lb.
    label->SetPropValue("ISLABEL", "True");
    label->SetPropValue("islabel", "True");
    EXPECT_EQ(label->findChildren<QLabel*>("Lb").size(), 1);
    EXPECT_EQ(label->GetPropValue("ISLABEL"), QVariant(true));
    label->SetPropValue("WIDTHLABEL", 160);
    label->SetPropValue("TEXTLABEL", "Клиент");
    EXPECT_EQ(label->GetPropValue("WIDTHLABEL"), QVariant(160)); // lasts after the text
    // The held panel starts 2 pixels right of the label's end: the label's x plus 160 plus 2.
    EXPECT_EQ(label->ObjPanel()->x(), label->Lb()->x() + 160 + 2);
    label->SetPropValue("WIDTH", 333);
    EXPECT_EQ(label->width(), 333);
    // IsNotEmpty shows the mark widget next to the label.
    label->SetPropValue("ISNOTEMPTY", "True");
    EXPECT_FALSE(label->Mark()->isHidden());
    // An unknown name goes to the held panel.
    label->SetPropValue("VALUEID", "5");
    EXPECT_TRUE(label->PropFound);
    // The id goes straight into the held panel's picker form as ChosenId.
    EXPECT_EQ(static_cast<TMxEnterOne*>(label->ObjPanel())->Form()->ChosenId, QVariant("5"));
    label->GetPropValue("NOSUCH");
    EXPECT_FALSE(label->PropFound);
}

TEST_F(PickerControls, DelClearsF2OpensNeitherWhileReadOnly) {
    auto* one = make<TMxEnterOne>();
    one->SetSQLText("select ID, NAME from CLIENTS order by NAME");
    one->SetEmptyText("<не выбран>");
    showWindow();
    // The picker's chosen state and the shown text are set directly, which simulates a finished
    // choice without opening the picker.
    one->Form()->ChosenId = "3";
    one->Form()->ChosenName = "Петров Пётр";
    one->EditName()->setText("Петров Пётр");
    // The count is reset because SetEmptyText above may already have raised a change.
    changes = 0;
    one->EditName()->setFocus();
    // Delete clears the value: the empty text is shown, ChosenId becomes an invalid QVariant, and
    // exactly one change is raised.
    QTest::keyClick(one->EditName(), Qt::Key_Delete);
    EXPECT_EQ(one->EditName()->text(), "<не выбран>");
    EXPECT_FALSE(one->Form()->ChosenId.isValid());
    EXPECT_EQ(changes, 1);

    // Read-only disables the picker action. Delete and F2 are then ignored, so the text stays and
    // no form appears.
    one->SetReadOnly(true);
    EXPECT_FALSE(one->Action()->isEnabled());
    one->Form()->ChosenId = "3";
    one->EditName()->setText("Петров Пётр");
    QTest::keyClick(one->EditName(), Qt::Key_Delete);
    QTest::keyClick(one->EditName(), Qt::Key_F2);
    EXPECT_EQ(one->EditName()->text(), "Петров Пётр");
    EXPECT_FALSE(one->Form()->isVisible());
    one->SetReadOnly(false);
    EXPECT_TRUE(one->Action()->isEnabled());
}

TEST_F(PickerControls, ListPickerChoosesANullIdEntryByNameCancelAndEmptyOk) {
    auto* one = make<TMxEnterOne>();
    one->SetSQLText("select ID, NAME from CLIENTS order by NAME");
    one->SetEmptyText("<не выбран>");
    showWindow();
    // The modal handler is registered before the F2 press, because that press is what opens the
    // picker.
    auto f2 = [&](std::function<void(TMxSelectOneFm*)> act) {
        test::WhenModal([act](QWidget* modal) { act(static_cast<TMxSelectOneFm*>(modal)); });
        one->EditName()->setFocus();
        QTest::keyClick(one->EditName(), Qt::Key_F2);
    };
    // With rows ordered by NAME, row 0 is the entry whose id is null, shown as "Без кода". The
    // test expects its id to be an invalid QVariant while HasValue stays true.
    f2([](TMxSelectOneFm* p) {
        EXPECT_EQ(p->objectName(), "CLIENT_Spr");
        p->SetCurrentIndex(0);
        QTest::keyClick(p->CheckListBox1, Qt::Key_Return);
    });
    EXPECT_EQ(one->EditName()->text(), "Без кода");
    EXPECT_FALSE(one->Form()->ChosenId.isValid()); // Null, not "null"
    EXPECT_TRUE(one->HasValue());
    EXPECT_EQ(changes, 2); // the empty text, then the choice

    // Escape discards the new current row, so the earlier choice and the change count both stay as
    // they were.
    f2([](TMxSelectOneFm* p) {
        p->SetCurrentIndex(4);
        QTest::keyClick(p->CheckListBox1, Qt::Key_Escape);
    });
    EXPECT_EQ(one->EditName()->text(), "Без кода");
    EXPECT_EQ(changes, 2);

    // Pressing Return with no current row (-1) clears the value back to the empty text, and
    // HasValue becomes false.
    f2([](TMxSelectOneFm* p) {
        p->SetCurrentIndex(-1);
        QTest::keyClick(p->CheckListBox1, Qt::Key_Return);
    });
    EXPECT_EQ(one->EditName()->text(), "<не выбран>");
    EXPECT_FALSE(one->HasValue());
}

TEST_F(PickerControls, ADatabaseErrorIsShownAndThePickerStaysClosed) {
    auto* one = make<TMxEnterOne>();
    one->SetSQLText("select ID, NAME from NO_SUCH_TABLE");
    showWindow();
    one->EditName()->setFocus();
    QTest::keyClick(one->EditName(), Qt::Key_F2);
    // The fixture collects message box texts. Exactly one box is expected, and it must name the
    // missing table.
    ASSERT_EQ(boxTexts().size(), 1);
    EXPECT_TRUE(boxTexts().first().contains("NO_SUCH_TABLE")) << boxTexts().first().toStdString();
    EXPECT_FALSE(one->Form()->isVisible());
}

TEST_F(PickerControls, ConnectionSlotNameAndObjectAgree) {
    auto* more = make<TMxEnterMore>();
    const int handle = more->SQLIndex();
    ASSERT_GE(handle, 0);
    // A connection name or slot that finds no connection throws. The name, slot and SQL handle all
    // stay as they were.
    EXPECT_THROW(more->SetPropValue("SQLCONNECTIONNAME", "NOSUCH"), std::exception);
    EXPECT_THROW(more->SetPropValue("SQLCONNECTIONINDEX", 3), std::exception);
    EXPECT_EQ(more->SQLConnectionName(), "MAIN");
    EXPECT_EQ(more->SQLConnectionIndex(), 0);
    EXPECT_EQ(more->SQLIndex(), handle);
    // Without its SQL object a list control cannot open its picker.
    data::FreeSQL(handle);
    EXPECT_EQ(more->SQLIndex(), -1);
    EXPECT_FALSE(more->Action()->isEnabled());
    // Setting the same slot again, once the object has been freed, creates a new SQL object and
    // re-enables the action.
    more->SetSQLConnectionIndex(0); // the same slot again makes a new object
    EXPECT_GE(more->SQLIndex(), 0);
    EXPECT_TRUE(more->Action()->isEnabled());
}

TEST_F(PickerControls, CheckListShowsTheCommaTextOfThreeNames) {
    auto* more = make<TMxEnterMore>();
    more->SetSQLText("select ID, NAME from CLIENTS where ID is not null order by ID");
    showWindow();
    test::WhenModal([](QWidget* modal) {
        auto* p = static_cast<TMxSelectMoreFm*>(modal);
        // Rows are ordered by ID, so toggling rows 0, 2 and 4 with Space checks ids 1, 3 and 5.
        // Each of those names contains a blank, so each is quoted in the shown text.
        for (int row : {0, 2, 4}) {
            p->SetCurrentIndex(row);
            QTest::keyClick(p->CheckListBox1, Qt::Key_Space);
        }
        QTest::keyClick(p->CheckListBox1, Qt::Key_Return);
    });
    more->EditName()->setFocus();
    QTest::keyClick(more->EditName(), Qt::Key_F2);
    EXPECT_EQ(more->GetPropValue("VALUEID"), QVariant("1,3,5"));
    EXPECT_EQ(more->EditName()->text(), "\"Иванов Иван\",\"Петров Пётр\",\"О'Брайен Патрик\"");
}

TEST_F(PickerControls, TreePickerPicksANodeOfTheMenuTable) {
    // Row 1 is a folder under parent 0, and row 2 is a non-folder under row 1. Only row 1 becomes
    // a top-level item.
    exec("insert into MX_MENU (ID, IDPARENT, NAME, NAMEUP, ISFOLDER, SORTORD) values (1, 0, 'Отчёты', 'ОТЧЁТЫ', 1, 1)");
    exec("insert into MX_MENU (ID, IDPARENT, NAME, NAMEUP, ISFOLDER, SORTORD) values (2, 1, 'Продажи', 'ПРОДАЖИ', 0, 1)");
    auto* tree = make<TMxEnterOneTree>();
    // Names are given in upper case and matched regardless of case. The description, where clause
    // and caption keep their defaults.
    for (auto [name, value] : {std::pair{"TABLENAME", "MX_MENU"}, {"FIELDID", "ID"}, {"FIELDIDPARENT", "IDPARENT"},
                               {"FIELDNAME", "NAME"}, {"FIELDNAMEUP", "NAMEUP"}, {"FIELDISFOLDER", "ISFOLDER"},
                               {"FIELDSORTORDER", "SORTORD"}})
        tree->SetPropValue(name, value);
    showWindow();
    test::WhenModal([](QWidget* modal) {
        auto* p = static_cast<TMxSelectOneTreeFm*>(modal);
        p->Tree->TreeView->setCurrentItem(p->Tree->TreeView->topLevelItem(0));
        QTest::keyClick(p->Tree->TreeView, Qt::Key_Return);
    });
    tree->EditName()->setFocus();
    QTest::keyClick(tree->EditName(), Qt::Key_F2);
    EXPECT_EQ(tree->EditName()->text(), "Отчёты");
    // The chosen node's id comes back as the integer 1, not the string "1".
    EXPECT_EQ(tree->GetPropValue("VALUEID"), QVariant(1));
}
