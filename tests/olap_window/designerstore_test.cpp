// The designer storing its template as start-up wires it (the cube data
// module over MX_CUBE on connection 0) while another program holds the
// table locked: the user sees why nothing was stored, the template stays
// marked as changed, and closing with "Да" says so again and keeps the
// window open; once the lock is gone the same buttons store it.
#include "tests/script/host/hostfixture.h"

#include "data/languagesettings.h"
#include "data/messagebox.h"
#include "olap/cubedm.h"
#include "olap/designer/cubedesignfm.h"
#include "olap/designer/cubedesignhandlers.h"
#include "olap/window/cubewindow.h"
#include "support/deadline.h"

#include <QLabel>
#include <QSqlDatabase>
#include <QTest>
#include <QToolBar>

using namespace tamsel;
using namespace tamsel::olap;
using namespace tamsel::test;

namespace {

// A second session on the same database holding MX_CUBE locked; connection
// 0 is told to give up waiting for a lock quickly.
class LockedCubeStoreTest : public HostDbTest {
protected:
    void SetUp() override {
        HostDbTest::SetUp();
        data::SetLanguageLoaded(true);  // question boxes with their buttons
        exec(QStringLiteral("insert into MX_CUBE (ID, IDPARENT, NAME, NAMEUP, ISFOLDER) values "
                            "(11, 0, 'Продажи', 'ПРОДАЖИ', 0)"));
        const QSqlDatabase main = database();
        other = QSqlDatabase::cloneDatabase(main, QStringLiteral("other_session"));
        if (GetParam() == HostDb::SQLite) {
            exec(QStringLiteral("pragma busy_timeout = 20"));
        } else {
            other.setUserName(PgServer::instance().superUser());
            other.setPassword(PgServer::instance().superPassword());
            exec(QStringLiteral("set lock_timeout = '50ms'"));
        }
        ASSERT_TRUE(other.open()) << other.lastError().text().toStdString();
    }
    void TearDown() override {
        other.close();
        other = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("other_session"));
        HostDbTest::TearDown();
        data::SetLanguageLoaded(false);
    }
    void lock() {
        QSqlQuery q(other);
        ASSERT_TRUE(q.exec(QStringLiteral("begin"))) << q.lastError().text().toStdString();
        const QString take = GetParam() == HostDb::SQLite ? QStringLiteral("update MX_CUBE set DESCR = DESCR")
                                                           : QStringLiteral("lock table MX_CUBE in exclusive mode");
        ASSERT_TRUE(q.exec(take)) << q.lastError().text().toStdString();
    }
    void unlock() {
        QSqlQuery q(other);
        ASSERT_TRUE(q.exec(QStringLiteral("rollback"))) << q.lastError().text().toStdString();
    }
    QSqlDatabase other;
};

TEST_P(LockedCubeStoreTest, TheDesignerSaysWhyItsTemplateWasNotStoredAndKeepsIt) {
    TCubeDm cubes;
    InstallCubeDesignerHandlers();
    {
        TCubeDesignFm designer;
        designer.TemplateId = 11;
        designer.TemplateName = QStringLiteral("Продажи");
        designer.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&designer, tamsel::test::kDeadlineMs));
        QToolBar* bar = designer.findChild<QToolBar*>();
        ASSERT_TRUE(bar);
        QWidget* save = bar->widgetForAction(designer.SaveToDataBaseA);
        ASSERT_TRUE(save);
        designer.SetModified(true);

        lock();
        QTest::mouseClick(save, Qt::LeftButton);
        ASSERT_EQ(boxTexts().size(), 1);
        const QString why = boxTexts().last();
        EXPECT_TRUE(why.startsWith(QStringLiteral("Шаблон куба не сохранен в базе данных:\r\n"))) << why.toStdString();
        EXPECT_TRUE(why.contains(QStringLiteral("lock"), Qt::CaseInsensitive)) << why.toStdString();
        EXPECT_TRUE(designer.Modified());
        EXPECT_EQ(designer.StatusModified->text(), QStringLiteral("Изменен"));
        EXPECT_TRUE(value(QStringLiteral("select REPDATA from MX_CUBE where ID = 11")).isNull());

        // Closing: "Да" to the question, the cause again, the window open.
        ui.answers.push_back(data::mrYes);
        designer.CloseA->trigger();
        ASSERT_EQ(boxTexts().size(), 3) << boxTexts().join("|").toStdString();
        EXPECT_EQ(boxTexts()[1], QStringLiteral("Сохранить шаблон куба Продажи ?"));
        EXPECT_EQ(boxTexts()[2], why);
        EXPECT_TRUE(designer.isVisible());
        EXPECT_TRUE(designer.Modified());

        // The lock gone, the same button stores the template.
        unlock();
        QTest::mouseClick(save, Qt::LeftButton);
        EXPECT_EQ(boxTexts().size(), 3) << boxTexts().join("|").toStdString();
        EXPECT_FALSE(designer.Modified());
        EXPECT_EQ(value(QStringLiteral("select REPDATA from MX_CUBE where ID = 11")).toString(),
                  designer.GetDefinitionText());
        designer.CloseA->trigger();
        EXPECT_FALSE(designer.isVisible());
        EXPECT_EQ(boxTexts().size(), 3);
    }
    SetCubePreviewHandler({});
    SetCubeDefinitionStore({});
    SetCubeDesignerFactory({});
}

INSTANTIATE_TEST_SUITE_P(Db, LockedCubeStoreTest, ::testing::Values(HostDb::SQLite, HostDb::PostgreSQL), HostDbName);

}  // namespace
