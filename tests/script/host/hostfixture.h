// Shared set-up of the script host tests: a main data module, connection 0
// on a fresh database holding the program tables (SQLite, or a database on
// the throwaway PostgreSQL server), the script host, a recording message
// window and recording message boxes.
#pragma once

#include "data/connection.h"
#include "data/datamd.h"
#include "data/ids.h"
#include "data/messageboxui.h"
#include "data/messagewindow.h"
#include "data/schema.h"
#include "platform/sqldb/connection.h"
#include "script/host/hoststate.h"
#include "script/host/scriptdm.h"
#include "support/boxtexts.h"
#include "support/pgserver.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QUuid>
#include <gtest/gtest.h>
#include <memory>

#include "support/qtprint.h"

namespace tamsel::test {

// PostgreSQLEscapes: the server with standard_conforming_strings off
// (PgServer::withEscapes).
enum class HostDb { SQLite, PostgreSQL, PostgreSQLEscapes };

class HostFixture {
public:
    // Opens connection 0 on a new database of the kind; false (with a test
    // failure) when that is not possible.
    bool setUpHost(HostDb kind) {
        md = std::make_unique<data::TDataMd>();
        previousLog = data::SetMessageLog(&log);
        boxes = std::make_unique<data::ScopedMessageBoxUi>(ui);
        host::ResetHostState();
        int h = -1;
        if (kind == HostDb::SQLite) {
            h = data::CreateConnectionFromLines(3, "MAIN", "MAIN",
                                                {QStringLiteral("ConnectionPath=") + dir.filePath("host.db")});
            EXPECT_TRUE(h == 0 && data::ConnectDatabase(h, {}, {})) << data::LastConnectionError().toStdString();
        } else {
            PgServer& pg = kind == HostDb::PostgreSQLEscapes ? PgServer::withEscapes() : PgServer::instance();
            EXPECT_TRUE(pg.ok()) << pg.error().toStdString();
            const QString db = "h" + QUuid::createUuid().toString(QUuid::Id128);
            if (!pg.ok() || !pg.createDatabase(db))
                return false;
            h = data::CreateConnectionFromLines(
                4, "MAIN", "MAIN", {QStringLiteral("LogonDatabase=%1:%2/%3").arg(pg.host()).arg(pg.port()).arg(db)});
            EXPECT_TRUE(h == 0 && data::ConnectDatabase(h, pg.superUser(), pg.superPassword()))
                << data::LastConnectionError().toStdString();
        }
        if (h != 0 || !data::IsDatabaseConnected(0))
            return false;
        QString error;
        EXPECT_TRUE(data::CreateProgramTables(database(), &error)) << error.toStdString();
        const auto dialect = data::SchemaDialectOf(database());
        data::DefaultGetIdSQL() = data::ProgramGetIdSQL(*dialect);
        data::DefaultUpdateIdSQL() = data::ProgramUpdateIdSQL(*dialect);
        md->Connections[0].GetIdSQL = data::DefaultGetIdSQL();
        md->Connections[0].UpdateIdSQL = data::DefaultUpdateIdSQL();
        dm = std::make_unique<host::TScriptDm>();
        return true;
    }

    void tearDownHost() {
        dm.reset();
        if (md)
            md->FreeAllObjects();
        md.reset();
        boxes.reset();
        data::SetMessageLog(previousLog);
        data::DefaultGetIdSQL().clear();
        data::DefaultUpdateIdSQL().clear();
        host::ResetHostState();
    }

    QSqlDatabase database() const { return md->Connections[0].Connection->database(); }

    void exec(const QString& sql, const QVariantList& binds = {}) {
        QSqlQuery q(database());
        if (binds.isEmpty()) {
            ASSERT_TRUE(q.exec(sql)) << q.lastError().text().toStdString();
            return;
        }
        ASSERT_TRUE(q.prepare(sql)) << q.lastError().text().toStdString();
        for (const QVariant& b : binds)
            q.addBindValue(b);
        ASSERT_TRUE(q.exec()) << q.lastError().text().toStdString() << "\n" << sql.toStdString();
    }

    QVariant value(const QString& sql) {
        QSqlQuery q(database());
        EXPECT_TRUE(q.exec(sql)) << q.lastError().text().toStdString();
        return q.next() ? q.value(0) : QVariant();
    }

    // A row of MX_SCR.
    void storeScript(const QString& name, const QString& text, int isFolder = 0) {
        static int id = 100;
        exec("insert into MX_SCR (ID, IDPARENT, NAME, NAMEUP, ISFOLDER, SCRDATA) values (?, 0, ?, ?, ?, ?)",
             {++id, name, name.toUpper(), isFolder, text});
    }

    // Compiles text into the host engine and runs it as the host does.
    void run(const QString& text) {
        log.Lines.clear();
        dm->Engine()->LoadSource(text);
        dm->RunLoadedScript();
    }

    // The lines between the start line and the end line of the last run.
    QStringList output() const {
        QStringList lines = log.Lines;
        if (!lines.isEmpty() && lines.first().startsWith(QStringLiteral("Скрипт запущен")))
            lines.removeFirst();
        while (!lines.isEmpty() && (lines.last().startsWith(QStringLiteral("Time of performance: ")) ||
                                    lines.last().startsWith(QStringLiteral("Скрипт закончил"))))
            lines.removeLast();
        return lines;
    }

    QStringList boxTexts() const { return test::BoxTexts(ui); }

    QTemporaryDir dir;
    std::unique_ptr<data::TDataMd> md;
    data::TRecordingMessageLog log;
    data::TMessageLog* previousLog = nullptr;
    data::RecordingMessageBoxUi ui;
    std::unique_ptr<data::ScopedMessageBoxUi> boxes;
    std::unique_ptr<host::TScriptDm> dm;
};

// Runs on SQLite and on PostgreSQL.
class HostDbTest : public ::testing::TestWithParam<HostDb>, public HostFixture {
protected:
    void SetUp() override { ASSERT_TRUE(setUpHost(GetParam())); }
    void TearDown() override { tearDownHost(); }
};

// SQLite only: tests whose subject does not touch the database.
class HostTest : public ::testing::Test, public HostFixture {
protected:
    void SetUp() override { ASSERT_TRUE(setUpHost(HostDb::SQLite)); }
    void TearDown() override { tearDownHost(); }
};

inline std::string HostDbName(const ::testing::TestParamInfo<HostDb>& info) {
    switch (info.param) {
    case HostDb::SQLite: return "SQLite";
    case HostDb::PostgreSQL: return "PostgreSQL";
    case HostDb::PostgreSQLEscapes: return "PostgreSQLEscapes";
    }
    return "?";
}

} // namespace tamsel::test
