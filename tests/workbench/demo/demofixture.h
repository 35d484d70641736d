// The demo database as tools/demodb builds it, with the pieces of the
// program a login needs (LoginHarness), for the tests that work on it as a
// user or an administrator would.
#pragma once

#include "platform/ini/inifile.h"
#include "support/testfiles.h"
#include "workbench/login/loginharness.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace tamsel::test {

class DemoDatabase : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        programFile = dir.filePath("bin/tamsel");
        const QString failure = test::buildDemoDatabase(dir.filePath("demo"), programFile);
        ASSERT_TRUE(failure.isEmpty()) << failure.toStdString();
        demo.setFileName(test::sourceDir() + "/tools/demodb/demo.ini");
        demo.reload();
        h.StartOn(programFile);
    }
    // Logs in as the demo's account of the section ("User" or "Administrator").
    void Login(const char* account) {
        h.LoginFromCommandLine("DEMO=DBX", demo.readString(account, "Name"), demo.readString(account, "Password"));
    }
    // The first value a query of the demo database gives ("" for none).
    QString scalar(const QString& sql) {
        QString value;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "demo_check");
            db.setDatabaseName(dir.filePath("demo/" + demo.readString("Database", "File")));
            QSqlQuery q(db);
            if (db.open() && q.exec(sql) && q.next())
                value = q.value(0).toString();
        }
        QSqlDatabase::removeDatabase("demo_check");
        return value;
    }

    QTemporaryDir dir;
    QString programFile;
    ini::IniFile demo;
    LoginHarness h;
};

} // namespace tamsel::test
