// Shared set-up of the data-access tests: a fresh main data module, an
// SQLite file and, on request, a database on the throwaway PostgreSQL server.
#pragma once

#include "data/connection.h"
#include "data/datamd.h"
#include "data/registry.h"
#include "platform/sqldb/sqlerror.h"
#include "support/pgserver.h"

#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace tamsel::test {

// The message of the error a piece of data-access work raises (the data
// module's or a database layer's), or "<no error>".
inline QString messageOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const std::exception& e) {
        if (auto* d = dynamic_cast<const data::EDataError*>(&e))
            return d->message();
        if (auto* s = dynamic_cast<const sqldb::SqlError*>(&e))
            return s->message();
        return QString::fromUtf8(e.what());
    }
    return QStringLiteral("<no error>");
}

class AccessFixture : public ::testing::Test {
protected:
    void SetUp() override { md = std::make_unique<data::TDataMd>(); }
    void TearDown() override {
        md->FreeAllObjects();
        md.reset();
    }

    QString sqliteFile() const { return dir.filePath(QStringLiteral("access.db")); }

    // An Advantage-section connection (SQLite on ConnectionPath), logged on.
    int sqliteConnection(const QString& name, QStringList extra = {}) {
        extra << QStringLiteral("ConnectionPath=") + sqliteFile();
        int h = data::CreateConnectionFromLines(3, name, name, extra);
        EXPECT_GE(h, 0);
        EXPECT_TRUE(data::ConnectDatabase(h, QString(), QString())) << data::LastConnectionError().toStdString();
        return h;
    }

    // An Oracle-section connection (PostgreSQL) to database db, logged on;
    // -1 (and a failure) when the server is not there.
    int pgConnection(const QString& name, const QString& db, QStringList extra = {},
                     PgServer& pg = PgServer::instance()) {
        EXPECT_TRUE(pg.ok()) << pg.error().toStdString();
        if (!pg.ok() || !pg.createDatabase(db))
            return -1;
        return pgLogOn(name, db, extra, pg);
    }
    // The same to a database that is there already (through another port
    // of the loopback that leads to the server, where one is given).
    int pgLogOn(const QString& name, const QString& db, QStringList extra = {},
                PgServer& pg = PgServer::instance(), int port = 0) {
        extra << QStringLiteral("LogonDatabase=%1:%2/%3").arg(pg.host()).arg(port ? port : pg.port()).arg(db);
        int h = data::CreateConnectionFromLines(4, name, name, extra);
        EXPECT_GE(h, 0);
        EXPECT_TRUE(data::ConnectDatabase(h, pg.superUser(), pg.superPassword()))
            << data::LastConnectionError().toStdString();
        return h;
    }

    // An ADO connection through the ODBC driver of PostgreSQL to database
    // db, logged on; -1 (and a failure) when the server is not there.
    int odbcConnection(PgServer& pg, const QString& db) {
        EXPECT_TRUE(pg.ok()) << pg.error().toStdString();
        if (!pg.ok() || !pg.createDatabase(db))
            return -1;
        return odbcLogOn(pg, db);
    }
    int odbcLogOn(PgServer& pg, const QString& db) {
        const int h = data::CreateConnectionFromLines(
            5, "odbc", "odbc",
            {QStringLiteral("ConnectionString=Provider=MSDASQL.1;Extended Properties=\"Driver=PostgreSQL Unicode;"
                            "Server=%1;Port=%2;Database=%3;Uid=%4;Pwd=%5\"")
                 .arg(pg.host())
                 .arg(pg.port())
                 .arg(db, pg.superUser(), pg.superPassword())});
        EXPECT_GE(h, 0);
        EXPECT_TRUE(data::ConnectDatabase(h, QString(), QString())) << data::LastConnectionError().toStdString();
        return h;
    }

    QTemporaryDir dir;
    std::unique_ptr<data::TDataMd> md;
};

} // namespace tamsel::test
