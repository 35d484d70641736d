// A script working with a database through the host and the SQL libraries,
// on a dbExpress section whose driver is SQLite and whose database file is
// new: what it writes between the host's start and end lines.
#include "hostfixture.h"

#include "data/localsettings.h"
#include "support/orderscript.h"
#include "support/testfiles.h"

#include <QFile>

using namespace tamsel;
using namespace tamsel::test;

TEST_F(HostTest, HostRunsADatabaseScriptOnADbExpressSection) {
    const QString dbx = dir.filePath("dbx.ini"), drivers = dir.filePath("drivers.ini");
    ASSERT_TRUE(writeTextFile(dbx, "[SQLITE_ACC]\nDriverName=SQLite\nDatabase=" + dir.filePath("acc.db") +
                                       "\nMXSQLGetId=select VAL+1 as ID from MX_GEN where NAME='#GETID'\n"
                                       "MXSQLUpdateId=update MX_GEN set VAL=VAL+1 where NAME='#GETID'\n"));
    ASSERT_TRUE(writeTextFile(drivers, "[SQLite]\nMXQtDriver=QSQLITE\n"));
    QFile::setPermissions(dbx, QFile::ReadOwner | QFile::WriteOwner);
    data::LocalSettings().DBXConnectFile = dbx;
    data::LocalSettings().DBXDriversFile = drivers;
    ASSERT_FALSE(OrderScript().isEmpty()) << "tests/hostscripts/acc/acc.pas not found";
    run(OrderScript());
    data::LocalSettings() = data::TLocalSettings();
    EXPECT_TRUE(ui.shown.empty()) << boxTexts().join('|').toStdString();
    EXPECT_EQ(output(), OrderScriptLines());
}
