// The pickers on the demo's own connection (dbExpress over SQLite, whose
// queries read their rows one way): the list, check-list and ordered-list
// items of the parameter dialog and the membership frames of the users and
// groups window open again and again, driven by F2, Space, Enter and
// Ctrl+Up as a user drives them; and the logout after that window was open
// shows no box.
#include "workbench/demo/demofixture.h"
#include "support/widgets/modal.h"

#include "data/loginstate.h"
#include "data/messagewindow.h"
#include "platform/widgets/datasetgrid.h"
#include "script/host/scriptdm.h"
#include "support/deadline.h"
#include "workbench/adminwindows.h"
#include "workbench/mainfm.h"
#include "workbench/mxpickers.h"
#include "workbench/mxselectorder.h"
#include "workbench/selectlistfm.h"
#include "workbench/userdlgfm.h"
#include "workbench/usergroupfm.h"

#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

using namespace tamsel;
using namespace tamsel::workbench;
using tamsel::test::DemoDatabase;

namespace {

// The message window's lines go to a list while the test runs.
struct RecordedLog {
    RecordedLog() : previous(data::SetMessageLog(&log)) {}
    ~RecordedLog() { data::SetMessageLog(previous); }
    data::TRecordingMessageLog log;
    data::TMessageLog* previous;
};

// F2 in a widget; act on the picker that opens.
template <class F> void F2(QWidget* keys, std::function<void(F*)> act) {
    test::WhenModal([act](QWidget* modal) {
        auto* picker = qobject_cast<F*>(modal);
        ASSERT_NE(picker, nullptr) << modal->objectName().toStdString();
        act(picker);
    });
    keys->setFocus();
    QTest::keyClick(keys, Qt::Key_F2);
}

// Checks the entries of these rows with Space and closes with Enter.
std::function<void(TMxSelectMoreFm*)> CheckRows(QList<int> rows, QStringList* names = nullptr) {
    return [rows, names](TMxSelectMoreFm* p) {
        for (int row : rows) {
            ASSERT_LT(row, p->EntryCount());
            p->SetCurrentIndex(row);
            QTest::keyClick(p->CheckListBox1, Qt::Key_Space);
            if (names)
                *names << p->CheckListBox1->item(row)->text();
        }
        QTest::keyClick(p->CheckListBox1, Qt::Key_Return);
    };
}

const char* const kScript = R"(
uses ENTERDLG, LOG;
var one, more, seq: integer;
begin
  EnterInit;
  one := EnterAddSQLList('Script', 220, 'Скрипт');
  EnterSetSQLProp(one, 0, 'select ID, NAME from MX_SCR where ISFOLDER = 0 order by NAME', 'NAME', 'ID');
  more := EnterAddSQLCheckList('Scripts', 260, 'Скрипты');
  EnterSetSQLProp(more, 0, 'select ID, NAME from MX_SCR where ISFOLDER = 0 order by NAME', 'NAME', 'ID');
  seq := EnterAddSQLCheckOrderList('Order', 260, 110, 'Порядок');
  EnterSetSQLProp(seq, 0, 'select ID, NAME from MX_SCR where ISFOLDER = 0 order by NAME', 'NAME', 'ID');
  if EnterStart(one) then begin
    WriteLog('one ' + EnterGetNameText(one));
    WriteLog('more ' + EnterGetNameText(more));
    WriteLog('order ' + EnterGetNameText(seq));
  end else
    WriteLog('cancelled');
end.)";

TEST_F(DemoDatabase, DialogPickersOpenAgainOnTheDemosConnection) {
    Login("Administrator");
    ASSERT_EQ(data::AccessLevel(), 1) << h.BoxTexts().join('\n').toStdString();
    RecordedLog recorded;
    host::TScriptDm host;
    TUserDlgFm dialog;
    QStringList first, second, order, added;
    test::WhenModal([&](QWidget* modal) {
        ASSERT_EQ(modal, &dialog);
        auto control = [&dialog](int index) { return dialog.Item(index)->Obj.data(); };
        // The list: the first entry, then the second.
        auto* one = static_cast<TMxEnterOne*>(control(0));
        for (int row : {0, 1})
            F2<TMxSelectOneFm>(one->EditName(), [row](TMxSelectOneFm* p) {
                ASSERT_GT(p->EntryCount(), 3);
                p->SetCurrentIndex(row);
                QTest::keyClick(p->CheckListBox1, Qt::Key_Return);
            });
        // The check list: two entries, then a third one added.
        auto* more = static_cast<TMxEnterMore*>(control(1));
        F2<TMxSelectMoreFm>(more->EditName(), CheckRows({0, 1}, &first));
        F2<TMxSelectMoreFm>(more->EditName(), CheckRows({2}, &second));
        // The ordered list: A, B, C; C to the top; the picker again for D.
        auto* seq = static_cast<TMxSelectMoreOrder*>(control(2));
        F2<TMxSelectMoreFm>(seq->ListBox1, CheckRows({0, 1, 2}, &order));
        seq->ListBox1->setCurrentRow(2);
        QTest::keyClick(seq->ListBox1, Qt::Key_Up, Qt::ControlModifier);
        QTest::keyClick(seq->ListBox1, Qt::Key_Up, Qt::ControlModifier);
        F2<TMxSelectMoreFm>(seq->ListBox1, CheckRows({3}, &added));
        dialog.OkBt->click();
    });
    host.Engine()->LoadSource(QString::fromUtf8(kScript));
    host.RunLoadedScript();
    test::EndModalDrivers();
    ASSERT_EQ(order.size(), 3);
    ASSERT_EQ(added.size(), 1);
    const auto quoted = [](const QStringList& names) {
        QStringList out;
        for (const QString& n : names)
            out << (n.contains(' ') ? '"' + n + '"' : n);
        return out.join(',');
    };
    EXPECT_EQ(recorded.log.Lines.mid(1, 3),
              (QStringList{"one " + scalar("select NAME from MX_SCR where ISFOLDER = 0 order by NAME limit 1 offset 1"),
                           "more " + quoted(first + second),
                           "order " + quoted({order[2], order[0], order[1], added[0]})}))
        << recorded.log.Lines.join('\n').toStdString();
    EXPECT_EQ(h.BoxTexts(), QStringList());
}

// Makes the row of a name current on a page of the users and groups window.
void SelectRow(TUserGroupFm* w, int page, const QString& name) {
    w->PageControl1->setCurrentIndex(page);
    widgets::TDataSetGrid* grid = page == TUserGroupFm::UserPage ? w->UserGrid : w->GroupGrid;
    for (int r = 0; r < grid->Model()->rowCount(); ++r)
        if (grid->Model()->index(r, 0).data().toString() == name)
            grid->setCurrentIndex(grid->Model()->index(r, 0));
    ASSERT_EQ(grid->currentIndex().data().toString(), name);
}

// The membership frames read their lists again at every F2, and the window
// reloads nothing once the logout has closed the login connection.
TEST_F(DemoDatabase, MembershipFramesOpenAgainAndTheLogoutShowsNoBox) {
    Login("Administrator");
    ASSERT_EQ(data::AccessLevel(), 1) << h.BoxTexts().join('\n').toStdString();
    const QString users = demo.readString("Groups", "2");
    const QString admin = demo.readString("Administrator", "Name");
    const QString user = demo.readString("User", "Name");
    TUserGroupFm* w = ShowUserGroupWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w, tamsel::test::kDeadlineMs));
    SelectRow(w, TUserGroupFm::GroupPage, users);
    QListWidget* members = w->obUser->ListBox1;
    const auto memberIds = [this, &users] {
        return scalar("select group_concat(IDUS, ',') from (select g.IDUS from MX_USGRU g join MX_USGR r on "
                      "r.ID = g.IDUSGR where r.NAME = '" + users + "' order by g.IDUS)");
    };
    const QString adminId = scalar("select ID from MX_US where NAME = '" + admin + "'");
    const QString userId = scalar("select ID from MX_US where NAME = '" + user + "'");
    EXPECT_EQ(memberIds(), userId);
    // The administrator joins the group, leaves it, joins again: each F2
    // opens the picker over the whole list of users.
    for (bool join : {true, false, true}) {
        F2<TMxSelectMoreFm>(members, [&](TMxSelectMoreFm* p) {
            EXPECT_EQ(p->EntryCount(), scalar("select count(*) from MX_US").toInt());
            for (int i = 0; i < p->EntryCount(); ++i)
                if (p->CheckListBox1->item(i)->text() == admin) {
                    p->SetCurrentIndex(i);
                    if (p->IsChecked(i) != join)
                        QTest::keyClick(p->CheckListBox1, Qt::Key_Space);
                }
            QTest::keyClick(p->CheckListBox1, Qt::Key_Return);
        });
        EXPECT_EQ(memberIds(), join ? QStringList({adminId, userId}).join(',') : userId) << join;
    }
    // The user's page: the groups of a user, the same way.
    SelectRow(w, TUserGroupFm::UserPage, user);
    for (int pass = 0; pass < 2; ++pass)
        F2<TMxSelectMoreFm>(w->obGroup->ListBox1, [&](TMxSelectMoreFm* p) {
            EXPECT_EQ(p->EntryCount(), scalar("select count(*) from MX_USGR").toInt());
            QTest::keyClick(p->CheckListBox1, Qt::Key_Escape);
        });
    EXPECT_EQ(h.BoxTexts(), QStringList());

    // The logout closes the window; nothing of it reaches for the closed connection.
    h.boxes.shown.clear();
    ASSERT_TRUE(h.window->Disconnect());
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    EXPECT_EQ(h.BoxTexts(), QStringList());
    test::EndModalDrivers();
}

} // namespace
