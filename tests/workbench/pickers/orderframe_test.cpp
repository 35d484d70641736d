// The ordered multi-select frame over the clients table: choosing through
// its picker, ordering by keys and by dragging, removing, the EmptyText
// entry, read-only, the vetoes, the by-name properties, and the ids and
// names that always keep the same length.
#include "pickersfixture.h"

#include "data/messagebox.h"
#include "data/sqlobject.h"
#include "support/deadline.h"
#include "workbench/mxselectorder.h"
#include "workbench/selectlistfm.h"

#include <QListWidget>
#include <QTest>

using namespace tamsel;
using workbench::TMxSelectMoreFm;
using workbench::TMxSelectMoreOrder;

namespace {

class OrderFrame : public test::PickerTest {
protected:
    void SetUp() override {
        test::PickerTest::SetUp();
        // Placed by hand, as the parameter dialog places it.
        window = std::make_unique<QWidget>();
        window->resize(320, 220);
        frame = new TMxSelectMoreOrder(window.get());
        frame->setObjectName("ORDER");
        frame->setGeometry(10, 10, 260, 150);
        frame->SetSQLText("select ID, NAME from CLIENTS where ID is not null order by ID");
        frame->OnChangeValue = [this](TMxSelectMoreOrder*) { ++changes; };
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get(), tamsel::test::kDeadlineMs));
        frame->ListBox1->setFocus();
    }
    void TearDown() override {
        window.reset();
        test::PickerTest::TearDown();
    }
    // F2 in the list, act in the picker.
    void pick(const std::function<void(TMxSelectMoreFm*)>& act) {
        test::WhenModal([this, act](QWidget* modal) {
            EXPECT_EQ(modal, frame->Form());
            act(frame->Form());
        });
        QTest::keyClick(frame->ListBox1, Qt::Key_F2);
    }
    // Checks the entries of these names and presses Enter.
    void choose(const QStringList& names) {
        pick([names](TMxSelectMoreFm* p) {
            for (int i = 0; i < p->EntryCount(); ++i)
                p->SetChecked(i, names.contains(p->CheckListBox1->item(i)->text()));
            QTest::keyClick(p->CheckListBox1, Qt::Key_Return);
        });
    }
    QStringList shown() const {
        QStringList out;
        for (int i = 0; i < frame->ListBox1->count(); ++i)
            out << frame->ListBox1->item(i)->text();
        return out;
    }

    std::unique_ptr<QWidget> window;
    TMxSelectMoreOrder* frame = nullptr;
    int changes = 0;
};

} // namespace

TEST_F(OrderFrame, KeepsTheUsersOrderWhenValuesAreAddedOrRemoved) {
    EXPECT_GE(frame->SQLIndex(), 0);
    choose({"Иванов Иван", "Иваненко Олег", "Петров Пётр"});
    EXPECT_EQ(frame->Ids(), QStringList({"1", "2", "3"}));
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(frame->Form()->objectName(), "ORDER_Spr");
    // Petrov to the top with Ctrl+Up twice; Ctrl+Up on the first entry
    // does nothing.
    frame->ListBox1->setCurrentRow(2);
    QTest::keyClick(frame->ListBox1, Qt::Key_Up, Qt::ControlModifier);
    QTest::keyClick(frame->ListBox1, Qt::Key_Up, Qt::ControlModifier);
    QTest::keyClick(frame->ListBox1, Qt::Key_Up, Qt::ControlModifier);
    EXPECT_EQ(frame->Ids(), QStringList({"3", "1", "2"}));
    EXPECT_EQ(shown(), QStringList({"Петров Пётр", "Иванов Иван", "Иваненко Олег"}));
    EXPECT_EQ(frame->SelectedIndex(), 0);
    EXPECT_EQ(changes, 3);
    // Up without Ctrl moves only the selection.
    QTest::keyClick(frame->ListBox1, Qt::Key_Down);
    EXPECT_EQ(frame->SelectedIndex(), 1);
    EXPECT_EQ(frame->Ids(), QStringList({"3", "1", "2"}));

    // The picker shows the chosen ones checked; adding Sidorova appends her.
    pick([](TMxSelectMoreFm* p) {
        EXPECT_EQ(p->ChosenIds, QStringList({"3", "1", "2"}));
        EXPECT_TRUE(p->IsChecked(0) && p->IsChecked(1) && p->IsChecked(2) && !p->IsChecked(3));
        p->SetChecked(3, true);
        QTest::keyClick(p->CheckListBox1, Qt::Key_Return);
    });
    EXPECT_EQ(frame->Ids(), QStringList({"3", "1", "2", "4"}));
    // Unchecking Ivanov removes him and keeps the others' order.
    choose({"Иваненко Олег", "Петров Пётр", "Сидорова Анна"});
    EXPECT_EQ(frame->Ids(), QStringList({"3", "2", "4"}));
    EXPECT_EQ(frame->IdsText(), "3,2,4");
    EXPECT_EQ(frame->ShownText(), "\"Петров Пётр\",\"Иваненко Олег\",\"Сидорова Анна\"");
    // Esc changes nothing.
    const int before = changes;
    pick([](TMxSelectMoreFm* p) {
        p->CheckAllA->trigger();
        QTest::keyClick(p->CheckListBox1, Qt::Key_Escape);
    });
    EXPECT_EQ(frame->Ids().size(), 3);
    EXPECT_EQ(changes, before);
}

TEST_F(OrderFrame, DeleteAndTheEmptyTextEntry) {
    frame->SetEmptyText("<список пуст>");
    EXPECT_EQ(shown(), QStringList({"<список пуст>"}));
    EXPECT_EQ(changes, 1);
    // The EmptyText entry can be neither removed nor moved.
    frame->ListBox1->setCurrentRow(0);
    frame->UpdateActions();
    EXPECT_FALSE(frame->DeleteA->isEnabled());
    EXPECT_FALSE(frame->MoveDownA->isEnabled());
    QTest::keyClick(frame->ListBox1, Qt::Key_Delete);
    EXPECT_EQ(shown(), QStringList({"<список пуст>"}));

    choose({"Иванов Иван", "Петров Пётр"});
    changes = 0;
    frame->ListBox1->setCurrentRow(1);
    QTest::keyClick(frame->ListBox1, Qt::Key_Delete);
    EXPECT_EQ(frame->Ids(), QStringList({"1"}));
    EXPECT_EQ(changes, 0); // one of several: no change event
    EXPECT_EQ(frame->SelectedIndex(), 0);
    QTest::keyClick(frame->ListBox1, Qt::Key_Delete);
    EXPECT_TRUE(frame->IsEmpty());
    EXPECT_EQ(shown(), QStringList({"<список пуст>"}));
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(frame->ShownText(), "\"<список пуст>\""); // a blank inside: quoted
    EXPECT_EQ(frame->IdsText(), "");
}

TEST_F(OrderFrame, DraggingMovesAnEntryStepByStep) {
    frame->SetValues({"1", "2", "3", "4"}, {"A", "B", "C", "D"});
    frame->ListBox1->setCurrentRow(0);
    frame->MoveEntry(0, 2);
    EXPECT_EQ(frame->Ids(), QStringList({"2", "3", "1", "4"}));
    EXPECT_EQ(shown(), QStringList({"B", "C", "A", "D"}));
    frame->MoveEntry(3, 0);
    EXPECT_EQ(frame->Ids(), QStringList({"4", "2", "3", "1"}));
    EXPECT_EQ(shown(), QStringList({"D", "B", "C", "A"}));
    EXPECT_EQ(frame->SelectedIndex(), 0);
    EXPECT_EQ(changes, 2);
    for (auto [from, to] : {std::pair{1, 1}, {-1, 2}, {1, -1}, {1, 9}})
        frame->MoveEntry(from, to);
    EXPECT_EQ(changes, 2);
}

TEST_F(OrderFrame, ReadOnlyIgnoresKeysAndDisablesEveryAction) {
    frame->SetValues({"1", "2"}, {"Иванов Иван", "Иваненко Олег"});
    frame->ListBox1->setCurrentRow(1);
    EXPECT_TRUE(frame->MoveUpA->isEnabled());
    frame->SetPropValue("readonly", "True");
    EXPECT_TRUE(frame->PropFound);
    for (QAction* a : frame->ActionList1)
        EXPECT_FALSE(a->isEnabled()) << a->objectName().toStdString();
    QTest::keyClick(frame->ListBox1, Qt::Key_Up, Qt::ControlModifier);
    QTest::keyClick(frame->ListBox1, Qt::Key_Delete);
    QTest::keyClick(frame->ListBox1, Qt::Key_F2); // no picker opens
    EXPECT_EQ(frame->Ids(), QStringList({"1", "2"}));
    EXPECT_FALSE(frame->Form()->isVisible());
    EXPECT_EQ(changes, 0);
}

TEST_F(OrderFrame, VetoesKeepTheEntries) {
    frame->SetValues({"1", "2"}, {"Иванов Иван", "Иваненко Олег"});
    QString vetoedId;
    frame->OnBeforeDelete = [&](TMxSelectMoreOrder* f, bool& allow) {
        vetoedId = f->SelectedId();
        allow = false;
    };
    frame->ListBox1->setCurrentRow(1);
    QTest::keyClick(frame->ListBox1, Qt::Key_Delete);
    EXPECT_EQ(vetoedId, "2");
    EXPECT_EQ(frame->Ids(), QStringList({"1", "2"}));

    QStringList offered;
    frame->OnBeforeSelect = [&](TMxSelectMoreOrder* f, bool& allow) {
        offered = f->Form()->ChosenIds;
        allow = false;
    };
    choose({"Сидорова Анна"});
    EXPECT_EQ(offered, QStringList({"4"}));
    EXPECT_EQ(frame->Ids(), QStringList({"1", "2"}));
    EXPECT_EQ(changes, 0);
}

TEST_F(OrderFrame, IdsAndNamesAlwaysKeepTheSameLength) {
    frame->SetValues({"1", "2", "3"}, {"A", "B", "C"});
    // Mismatched sets are refused and change nothing.
    EXPECT_THROW(frame->SetValues({"1", "2"}, {"A"}), std::exception);
    EXPECT_THROW(frame->SetShownText("X,Y"), std::exception);
    EXPECT_EQ(frame->Ids(), QStringList({"1", "2", "3"}));
    EXPECT_EQ(shown(), QStringList({"A", "B", "C"}));
    // New ids keep the names of those chosen before and show themselves
    // until names are set; then every later step works on both.
    frame->SetIdsText("3,9,1,7");
    EXPECT_EQ(shown(), QStringList({"C", "9", "A", "7"}));
    frame->SetShownText("C,Девять,A,Семь");
    EXPECT_EQ(shown(), QStringList({"C", "Девять", "A", "Семь"}));
    frame->ListBox1->setCurrentRow(3);
    QTest::keyClick(frame->ListBox1, Qt::Key_Up, Qt::ControlModifier);
    QTest::keyClick(frame->ListBox1, Qt::Key_Delete);
    EXPECT_EQ(frame->Ids(), QStringList({"3", "9", "1"}));
    EXPECT_EQ(shown(), QStringList({"C", "Девять", "A"}));
    frame->SetIdsText("");
    EXPECT_TRUE(frame->IsEmpty());
    EXPECT_EQ(frame->ListBox1->count(), 0); // no EmptyText given yet
}

TEST_F(OrderFrame, PropertiesByName) {
    QStringList list;
    frame->GetPropList(list);
    EXPECT_EQ(list.join(','),
              "Width=integer,Height=integer,EmptyText=string,ReadOnly=boolean,IsEmpty=boolean,SQLIndex=integer");
    frame->SetPropValue(" height ", "140");
    frame->SetPropValue("WIDTH", 260);
    EXPECT_EQ(frame->GetPropValue("Height"), QVariant(140));
    EXPECT_EQ(frame->GetPropValue("width"), QVariant(260));
    const int handle = frame->SQLIndex();
    frame->SetPropValue("SQLINDEX", 77);
    EXPECT_TRUE(frame->PropFound);
    EXPECT_EQ(frame->GetPropValue("SQLINDEX"), QVariant(handle));
    frame->SetValues({"1"}, {"A"});
    EXPECT_EQ(frame->GetPropValue("ISEMPTY"), QVariant(false));
    frame->SetPropValue("ISEMPTY", "anything");
    EXPECT_EQ(frame->GetPropValue("ISEMPTY"), QVariant(true));
    frame->GetPropValue("nosuch");
    EXPECT_FALSE(frame->PropFound);
    EXPECT_THROW(frame->SetPropValue("HEIGHT", "tall"), std::exception);
    EXPECT_THROW(frame->SetPropValue("READONLY", "maybe"), std::exception);
    EXPECT_EQ(frame->height(), 140);
}

TEST_F(OrderFrame, ConnectionSlotNameAndObjectAgree) {
    const int handle = frame->SQLIndex();
    EXPECT_EQ(frame->SQLConnectionIndex(), 0);
    EXPECT_EQ(frame->SQLConnectionName(), "MAIN");
    // A name or slot that finds no connection is refused; nothing changes.
    EXPECT_THROW(frame->SetSQLConnectionName("NOSUCH"), std::exception);
    EXPECT_THROW(frame->SetSQLConnectionIndex(7), std::exception);
    EXPECT_THROW(frame->SetSQLConnectionIndex(501), std::exception);
    EXPECT_EQ(frame->SQLConnectionIndex(), 0);
    EXPECT_EQ(frame->SQLConnectionName(), "MAIN");
    EXPECT_EQ(frame->SQLIndex(), handle);
    frame->SetSQLConnectionName("main"); // the same connection: the same object
    EXPECT_EQ(frame->SQLIndex(), handle);
    // Freed behind the frame's back: the frame lets go of the handle, and the
    // slot's next object is not the frame's to free.
    data::FreeSQL(handle);
    EXPECT_EQ(frame->SQLIndex(), -1);
    EXPECT_EQ(frame->DataSet(), nullptr);
    const int other = data::CreateSQL(0, 0, QString(), false);
    EXPECT_EQ(other, handle);
    frame->ReleaseSQL();
    EXPECT_TRUE(data::FreeSQL(other));
}
