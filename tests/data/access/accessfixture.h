// Shared set-up of the data-access tests: a fresh main data module, an
// SQLite file and, on request, a database on the throwaway PostgreSQL server.
#pragma once

#include "data/connection.h"
#include "data/datamd.h"
#include "support/pgserver.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

namespace tamsel::test {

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
        extra << QStringLiteral("LogonDatabase=%1:%2/%3").arg(pg.host()).arg(pg.port()).arg(db);
        int h = data::CreateConnectionFromLines(4, name, name, extra);
        EXPECT_GE(h, 0);
        EXPECT_TRUE(data::ConnectDatabase(h, pg.superUser(), pg.superPassword()))
            << data::LastConnectionError().toStdString();
        return h;
    }

    QTemporaryDir dir;
    std::unique_ptr<data::TDataMd> md;
};

} // namespace tamsel::test
