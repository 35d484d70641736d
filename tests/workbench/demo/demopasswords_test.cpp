// Passwords longer than a stored hash can hold, on the demo database: the
// user dialog keeps every typed character and refuses to save with the limit
// in its box; the login refuses with the limit and shows no SQL text.
#include "workbench/demo/demofixture.h"
#include "support/widgets/modal.h"

#include "data/loginstate.h"
#include "data/passwords.h"
#include "platform/widgets/datasetgrid.h"
#include "support/deadline.h"
#include "workbench/adminwindows.h"
#include "workbench/mainfm.h"
#include "workbench/usergroupedfm.h"
#include "workbench/usergroupfm.h"

#include <QLineEdit>
#include <QTabWidget>
#include <QTest>

using namespace tamsel;
using namespace tamsel::workbench;
using tamsel::test::DemoDatabase;

namespace {

TEST_F(DemoDatabase, APasswordLongerThanAHashHoldsIsRefusedWithTheLimit) {
    Login("Administrator");
    ASSERT_EQ(data::AccessLevel(), 1) << h.BoxTexts().join('\n').toStdString();
    TUserGroupFm* w = ShowUserGroupWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w, tamsel::test::kDeadlineMs));
    w->PageControl1->setCurrentIndex(TUserGroupFm::UserPage);
    const QString longPassword = QString(80, QLatin1Char('p'));
    const QString users = scalar("select count(*) from MX_US");
    QString typed;
    test::WhenModal([&](QWidget* modal) {
        auto* d = qobject_cast<TUserGroupUEdFm*>(modal);
        ASSERT_NE(d, nullptr);
        QTest::keyClicks(d->Edit1, "dlinny");
        QTest::keyClicks(d->NAMEPASSEd, longPassword);
        typed = d->NAMEPASSEd->text();
        QTest::keyClick(d->NAMEPASSEd, Qt::Key_F10);
        // Refused: the dialog stays open with what was typed.
        EXPECT_TRUE(d->isVisible());
        EXPECT_EQ(d->NAMEPASSEd->text(), longPassword);
        QTest::keyClick(d->NAMEPASSEd, Qt::Key_Escape);
    });
    w->UserGrid->setFocus();
    QTest::keyClick(w->UserGrid, Qt::Key_Insert);
    test::EndModalDrivers();
    EXPECT_EQ(typed, longPassword) << "every typed character stays in the edit";
    ASSERT_EQ(h.BoxTexts().size(), 1) << h.BoxTexts().join('\n').toStdString();
    EXPECT_TRUE(h.BoxTexts()[0].contains(QStringLiteral("Пароль длиннее 72 байт"))) << h.BoxTexts()[0].toStdString();
    EXPECT_EQ(scalar("select count(*) from MX_US"), users);

    // At the login the same password is refused with the limit alone (the
    // name and the password were not checked, so neither is called wrong),
    // whoever types it, and the box holds no SQL.
    ASSERT_TRUE(h.window->Disconnect());
    h.Window(); // a program started without a command line: the login dialog
    for (const QString& user : {demo.readString("User", "Name"), QStringLiteral("nobody")}) {
        h.boxes.shown.clear();
        h.LoginThroughDialog("DEMO=DBX", user, longPassword);
        EXPECT_EQ(data::AccessLevel(), -1);
        ASSERT_EQ(h.BoxTexts().size(), 1) << h.BoxTexts().join('\n').toStdString();
        const QString box = h.BoxTexts()[0];
        EXPECT_TRUE(box.startsWith(QStringLiteral("Пароль длиннее 72 байт"))) << box.toStdString();
        EXPECT_FALSE(box.contains(QString::fromUtf8(test::kWrongPassword))) << box.toStdString();
        EXPECT_FALSE(box.contains("SQL", Qt::CaseInsensitive)) << box.toStdString();
        EXPECT_FALSE(box.contains("select", Qt::CaseInsensitive)) << box.toStdString();
    }
}

} // namespace
