// The throwaway server that the database tests rely on: it starts, accepts
// its superuser's password through Qt's PostgreSQL driver and refuses a wrong one.
#include "support/pgserver.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <gtest/gtest.h>

using tamsel::test::PgServer;

namespace {

// Registers a named Qt connection to the server's postgres database with only the password set
// here, so the good and bad connections differ in that alone.
QSqlDatabase pgConnection(const QString& name, const QString& password) {
    QSqlDatabase db = PgServer::instance().addConnection(name, QStringLiteral("postgres"));
    db.setPassword(password);
    return db;
}

} // namespace

TEST(PgServer, AcceptsRightPasswordAndRefusesWrongOne) {
    PgServer& pg = PgServer::instance();
    ASSERT_TRUE(pg.ok()) << pg.error().toStdString();
    {
        QSqlDatabase good = pgConnection("pg_good", pg.superPassword());
        ASSERT_TRUE(good.open()) << good.lastError().text().toStdString();
        QSqlQuery q(good);
        ASSERT_TRUE(q.exec("select 40 + 2"));
        ASSERT_TRUE(q.next());
        EXPECT_EQ(q.value(0).toInt(), 42);
        // The right password plus an appended x must be refused.
        QSqlDatabase bad = pgConnection("pg_bad", pg.superPassword() + "x");
        EXPECT_FALSE(bad.open());
    }
    // Removed after the block, once no handle to either connection remains.
    QSqlDatabase::removeDatabase("pg_good");
    QSqlDatabase::removeDatabase("pg_bad");
}

TEST(PgServer, CreatesDatabasesOnce) {
    PgServer& pg = PgServer::instance();
    ASSERT_TRUE(pg.ok()) << pg.error().toStdString();
    EXPECT_TRUE(pg.createDatabase("smoke_db"));
    // A second create with the same name also reports success.
    EXPECT_TRUE(pg.createDatabase("smoke_db"));
    QString out;
    ASSERT_TRUE(pg.psql("smoke_db", "select current_database()", &out));
    // The psql output is trimmed of surrounding whitespace before comparing it with the database
    // name.
    EXPECT_EQ(out.trimmed(), "smoke_db");
}
