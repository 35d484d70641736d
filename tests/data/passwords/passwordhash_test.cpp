// Password hashes: bcrypt made and checked through crypt_r, the same hashes
// checked in SQL by the SQLite functions and by PostgreSQL's pgcrypto, and
// the command-line password "-".
#include "data/passwords.h"
#include "data/registry.h"
#include "data/sqlitefunctions.h"
#include "support/pgserver.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>
#include <QVariant>
#include <gtest/gtest.h>
#include <sstream>

using namespace tamsel::data;
using tamsel::test::PgServer;

namespace {

// Cheap hashes for tests that make many; the cost is part of the hash.
constexpr int kFastCost = 4;

// The default cost gives the prefix "$2a$10$" and kFastCost gives "$2a$04$". mid(7, 22) takes the
// 22 characters after that 7-character prefix, which is the salt. Two hashes of the same password
// must differ there, and so must differ as a whole.
TEST(PasswordHash, MakesSaltedBcryptHashesThatCheck) {
    const QString hash = HashPassword(QStringLiteral("s3cret"));
    EXPECT_TRUE(hash.startsWith(QLatin1String("$2a$10$"))) << hash.toStdString();
    EXPECT_TRUE(IsPasswordHash(hash.toLatin1()));
    EXPECT_TRUE(CheckPassword(hash, QStringLiteral("s3cret")));
    // A trailing blank makes a different password; nothing is trimmed before checking.
    EXPECT_FALSE(CheckPassword(hash, QStringLiteral("s3cret ")));
    EXPECT_FALSE(CheckPassword(hash, QString()));
    const QString again = HashPassword(QStringLiteral("s3cret"), kFastCost);
    EXPECT_TRUE(again.startsWith(QLatin1String("$2a$04$")));
    EXPECT_NE(hash.mid(7, 22), again.mid(7, 22)) << "every hash has its own salt";
    EXPECT_NE(HashPassword(QStringLiteral("s3cret"), kFastCost), again);
}

// Case matters for non-Latin letters too: the upper-case Cyrillic form does not match. An empty
// password hashes and checks like any other, but a single blank does not match it.
TEST(PasswordHash, ChecksNonLatinAndEmptyPasswords) {
    const QString cyrillic = QStringLiteral("пароль№1");
    const QString hash = HashPassword(cyrillic, kFastCost);
    EXPECT_TRUE(CheckPassword(hash, cyrillic));
    EXPECT_FALSE(CheckPassword(hash, QStringLiteral("ПАРОЛЬ№1")));
    const QString empty = HashPassword(QString(), kFastCost);
    EXPECT_TRUE(CheckPassword(empty, QString()));
    EXPECT_FALSE(CheckPassword(empty, QStringLiteral(" ")));
}

// Every stored value here is either not a well-formed bcrypt hash or is paired with a typed
// password that must not pass. These include clear text, other crypt schemes, a 59-character cut
// of a 60-character hash, and a bad last character. CheckPassword must answer false for each
// rather than fall back to another comparison.
TEST(PasswordHash, NothingButABcryptHashEverMatches) {
    const QString good = HashPassword(QStringLiteral("pw"), kFastCost);
    struct Case {
        const char* what;
        QString stored;
        QString typed;
    };
    const Case cases[] = {
        {"empty column, empty password", QString(), QString()},
        {"password kept in the clear", QStringLiteral("pw"), QStringLiteral("pw")},
        {"traditional DES hash of the clear text", QStringLiteral("ab01FAX.bQRSU"), QStringLiteral("pw")},
        {"MD5-crypt hash", QStringLiteral("$1$saltsalt$qjXMvbEw8oaL.CzflDugX/"), QStringLiteral("pw")},
        {"hash cut short", good.left(59), QStringLiteral("pw")},
        {"hash with a foreign character", good.left(59) + QStringLiteral("*"), QStringLiteral("pw")},
        {"typed password ends in NUL", good, QStringLiteral("pw") + QChar(0)},
    };
    // The case's description is streamed into each failure, so the broken case is named.
    for (const Case& c : cases)
        EXPECT_FALSE(CheckPassword(c.stored, c.typed)) << c.what;
    // An embedded NUL would end the password early for C string handling. Hashing one therefore
    // throws EDataError, while checking one only answers false (the last case above).
    EXPECT_THROW(HashPassword(QStringLiteral("a") + QChar(0) + QStringLiteral("b")), EDataError);
}

// bcrypt reads 72 bytes: a longer password would match any password that
// shares its first 72 bytes, so setting or checking one is refused. 36
// Cyrillic letters are 72 bytes, one more is too many.
TEST(PasswordHash, PasswordsLongerThanBcryptReadsAreRefused) {
    // "ж" is U+0436, two bytes in UTF-8, so 36 of them make exactly 72 bytes. Adding "a" makes 73,
    // one past the limit, and both hashing and checking throw.
    const QString longest = QString(36, QChar(0x0436)); // 36 × "ж"
    const QString hash = HashPassword(longest, kFastCost);
    EXPECT_TRUE(CheckPassword(hash, longest));
    const QString tooLong = longest + QStringLiteral("a");
    EXPECT_THROW(HashPassword(tooLong, kFastCost), EDataError);
    EXPECT_THROW(CheckPassword(hash, tooLong), EDataError);
    // The refusal's message names the 72-byte limit, so a user can tell why the password was
    // rejected.
    try {
        CheckPassword(hash, longest + QStringLiteral("b"));
    } catch (const EDataError& e) {
        EXPECT_TRUE(e.message().contains("72")) << e.message().toStdString();
    }
    // The SQL functions refuse the same way.
    QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "long_passwords");
    db.setDatabaseName(":memory:");
    ASSERT_TRUE(db.open() && RegisterSqliteFunctions(db));
    {
        QSqlQuery q(db);
        ASSERT_TRUE(q.prepare("select mx_check_password(?, ?)"));
        q.addBindValue(hash);
        q.addBindValue(tooLong);
        // This passes when exec fails, returns no row, or returns anything but 1.
        EXPECT_FALSE(q.exec() && q.next() && q.value(0).toInt() == 1);
        // The SQLite error text carries the same "72" as the C++ exception.
        EXPECT_TRUE(q.lastError().text().contains("72")) << q.lastError().text().toStdString();
    }
    db.close();
    // The handle is dropped before removeDatabase; Qt warns if a connection is removed while a
    // QSqlDatabase still refers to it.
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase("long_passwords");
}

// Index 2 is the letter after "$2". 'b' is accepted by CheckPasswordBytes. 'x' is rejected both by
// IsPasswordHash and by the check itself.
TEST(PasswordHash, AcceptsTheOtherBcryptPrefixes) {
    QByteArray hash = HashPasswordBytes("pw", kFastCost);
    hash[2] = 'b';
    EXPECT_TRUE(CheckPasswordBytes(hash, "pw"));
    hash[2] = 'x'; // the old, broken variant is refused
    EXPECT_FALSE(IsPasswordHash(hash));
    EXPECT_FALSE(CheckPasswordBytes(hash, "pw"));
}

// An SQLite database of its own, removed again at the end.
struct SqliteDb {
    // A UUID in the connection name keeps each instance apart in Qt's process-wide connection
    // registry.
    QString name = "pwfn_" + QUuid::createUuid().toString(QUuid::Id128);
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
    SqliteDb() { db.setDatabaseName(QStringLiteral(":memory:")); }
    // The order is close, then release the handle, then remove the connection, so removal finds no
    // handle still using it.
    ~SqliteDb() {
        db.close();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(name);
    }
    // Binds the values positionally and returns the first column of the first row. With no row it
    // returns the text "<no row>", so callers can tell "no match" from a 0 result.
    QVariant value(const QString& sql, const QVariantList& binds = {}) {
        QSqlQuery q(db);
        EXPECT_TRUE(q.prepare(sql)) << q.lastError().text().toStdString();
        for (const QVariant& v : binds)
            q.addBindValue(v);
        EXPECT_TRUE(q.exec()) << q.lastError().text().toStdString();
        return q.next() ? q.value(0) : QVariant(QStringLiteral("<no row>"));
    }
};

// Registration fails on a connection that is not open yet. mx_check_password gives 1 or 0, and 0
// when either argument is NULL or the stored value is clear text. mx_hash_password(NULL) stays
// NULL. A hash made in SQL passes CheckPassword in C++, and the two functions also compose within
// one statement.
TEST(PasswordSqliteFunctions, CompareAndMakeHashesInSql) {
    SqliteDb s;
    EXPECT_FALSE(RegisterSqliteFunctions(s.db)) << "not open yet";
    ASSERT_TRUE(s.db.open());
    ASSERT_TRUE(RegisterSqliteFunctions(s.db));
    const QString hash = HashPassword(QStringLiteral("Пароль"), kFastCost);
    EXPECT_EQ(s.value("select mx_check_password(?, ?)", {hash, QStringLiteral("Пароль")}).toInt(), 1);
    EXPECT_EQ(s.value("select mx_check_password(?, ?)", {hash, QStringLiteral("пароль")}).toInt(), 0);
    EXPECT_EQ(s.value("select mx_check_password(null, ?)", {QStringLiteral("x")}).toInt(), 0);
    EXPECT_EQ(s.value("select mx_check_password(?, null)", {hash}).toInt(), 0);
    EXPECT_EQ(s.value("select mx_check_password('pw', 'pw')").toInt(), 0);
    EXPECT_TRUE(s.value("select mx_hash_password(null)").isNull());

    const QString made = s.value("select mx_hash_password(?)", {QStringLiteral("typed")}).toString();
    EXPECT_TRUE(CheckPassword(made, QStringLiteral("typed"))) << made.toStdString();
    EXPECT_EQ(s.value("select mx_check_password(mx_hash_password('a'), 'a')").toInt(), 1);
}

// This mirrors a login lookup: the row comes back only when NAME matches and mx_check_password
// accepts the typed password in the WHERE clause. A quote-laden string is bound as a parameter, so
// it is only a wrong password and gives no row.
TEST(PasswordSqliteFunctions, UserInfoSqlFindsTheAccountOnlyForTheRightPassword) {
    SqliteDb s;
    ASSERT_TRUE(s.db.open());
    ASSERT_TRUE(RegisterSqliteFunctions(s.db));
    QSqlQuery q(s.db);
    ASSERT_TRUE(q.exec("create table MX_US (ID integer, NAME varchar(50), NAMEPASS varchar(100), "
                       "DBNAME varchar(50), DBPASS varchar(50))"));
    ASSERT_TRUE(q.prepare("insert into MX_US values (1, 'ivan', ?, 'dbivan', 'dbpw')"));
    q.addBindValue(HashPassword(QStringLiteral("right"), kFastCost));
    ASSERT_TRUE(q.exec());
    const QString userInfo = "select DBNAME as uname, DBPASS as upass from MX_US "
                             "where NAME = ? and mx_check_password(NAMEPASS, ?) = 1";
    EXPECT_EQ(s.value(userInfo, {"ivan", "right"}).toString(), "dbivan");
    EXPECT_EQ(s.value(userInfo, {"ivan", "wrong"}).toString(), "<no row>");
    EXPECT_EQ(s.value(userInfo, {"ivan", "' or '1'='1"}).toString(), "<no row>");
}

// Registration refuses a PostgreSQL-driver connection and a default, invalid QSqlDatabase. The
// inner scope ends the handle before removeDatabase.
TEST(PasswordSqliteFunctions, OtherDatabasesAreLeftAlone) {
    const QString name = "pwfn_pg_" + QUuid::createUuid().toString(QUuid::Id128);
    {
        QSqlDatabase pg = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
        EXPECT_FALSE(RegisterSqliteFunctions(pg));
    }
    QSqlDatabase::removeDatabase(name);
    EXPECT_FALSE(RegisterSqliteFunctions(QSqlDatabase()));
}

// The check runs in both directions against a fresh database with pgcrypto. First, crypt(typed,
// ours) = ours checks our default-cost hash in PostgreSQL. Second, crypt with gen_salt('bf', 6)
// makes a bcrypt hash there that CheckPassword accepts and that a different-case password does not
// match.
TEST(PasswordPgcrypto, ChecksTheSameHashesBothWays) {
    PgServer& pg = PgServer::instance();
    ASSERT_TRUE(pg.ok()) << pg.error().toStdString();
    const QString dbName = "pw" + QUuid::createUuid().toString(QUuid::Id128);
    ASSERT_TRUE(pg.createDatabase(dbName)) << pg.error().toStdString();
    const QString conn = "pwpg_" + dbName;
    {
        QSqlDatabase db = pg.addConnection(conn, dbName);
        ASSERT_TRUE(db.open()) << db.lastError().text().toStdString();
        QSqlQuery q(db);
        ASSERT_TRUE(q.exec("create extension if not exists pgcrypto")) << q.lastError().text().toStdString();

        const QString ours = HashPassword(QStringLiteral("Пароль 1"));
        auto pgChecks = [&](const QString& typed) {
            EXPECT_TRUE(q.prepare("select crypt(?, ?) = ?"));
            q.addBindValue(typed);
            q.addBindValue(ours);
            q.addBindValue(ours);
            EXPECT_TRUE(q.exec()) << q.lastError().text().toStdString();
            return q.next() && q.value(0).toBool();
        };
        EXPECT_TRUE(pgChecks(QStringLiteral("Пароль 1")));
        EXPECT_FALSE(pgChecks(QStringLiteral("Пароль 2")));

        ASSERT_TRUE(q.prepare("select crypt(?, gen_salt('bf', 6))"));
        q.addBindValue(QStringLiteral("from pg"));
        ASSERT_TRUE(q.exec() && q.next()) << q.lastError().text().toStdString();
        const QString theirs = q.value(0).toString();
        EXPECT_TRUE(CheckPassword(theirs, QStringLiteral("from pg"))) << theirs.toStdString();
        EXPECT_FALSE(CheckPassword(theirs, QStringLiteral("from PG")));
        db.close();
    }
    QSqlDatabase::removeDatabase(conn);
}

// The fixture saves TAMSEL_PASSWORD and clears it before each test, so every test starts without
// it. Afterwards it restores the old value, or leaves the variable unset if it was unset before.
class CommandLinePassword : public ::testing::Test {
protected:
    void SetUp() override {
        saved = qEnvironmentVariable("TAMSEL_PASSWORD");
        hadVariable = qEnvironmentVariableIsSet("TAMSEL_PASSWORD");
        qunsetenv("TAMSEL_PASSWORD");
    }
    void TearDown() override {
        if (hadVariable)
            qputenv("TAMSEL_PASSWORD", saved.toUtf8());
        else
            qunsetenv("TAMSEL_PASSWORD");
    }
    QString saved;
    bool hadVariable = false;
};

// Only a lone "-" is special. "--", " - " and the empty string come back exactly as given, and the
// environment variable is left set.
TEST_F(CommandLinePassword, AnyTextButADashIsThePasswordItself) {
    std::istringstream input("from input\n");
    qputenv("TAMSEL_PASSWORD", "from environment");
    for (const char* given : {"secret", "--", " - ", ""})
        EXPECT_EQ(ResolveCommandLinePassword(QString::fromLatin1(given), input), QString::fromLatin1(given));
    EXPECT_TRUE(qEnvironmentVariableIsSet("TAMSEL_PASSWORD"));
}

// When the variable is set, "-" returns its value unchanged, trailing blank included, and then
// unsets it. Standard input is not read, so the stream's first line is still there afterwards. A
// variable that is set but empty yields an empty password, again without reading input.
TEST_F(CommandLinePassword, DashTakesTheEnvironmentVariableAndRemovesIt) {
    std::istringstream input("from input\n");
    qputenv("TAMSEL_PASSWORD", QStringLiteral("Пароль с пробелом ").toUtf8());
    EXPECT_EQ(ResolveCommandLinePassword(QStringLiteral("-"), input), QStringLiteral("Пароль с пробелом "));
    EXPECT_FALSE(qEnvironmentVariableIsSet("TAMSEL_PASSWORD"));
    std::string rest;
    std::getline(input, rest);
    EXPECT_EQ(rest, "from input") << "input is not read when the variable is set";

    qputenv("TAMSEL_PASSWORD", "");
    EXPECT_EQ(ResolveCommandLinePassword(QStringLiteral("-"), input), QString()) << "set but empty";
}

// Without the variable, "-" reads exactly one line. It strips "\n" or "\r\n", accepts a missing
// line end, and gives an empty password on empty input. Blanks inside the line are kept, and the
// bytes are decoded as UTF-8.
TEST_F(CommandLinePassword, DashWithoutTheVariableReadsOneLine) {
    struct Case {
        const char* input;
        const char* expected;
    };
    const Case cases[] = {
        {"secret\nnext line\n", "secret"},
        {"windows line end\r\n", "windows line end"},
        {"no line end", "no line end"},
        {"\n", ""},
        {"", ""},
        {"  blanks kept  \n", "  blanks kept  "},
    };
    for (const Case& c : cases) {
        std::istringstream input(c.input);
        EXPECT_EQ(ResolveCommandLinePassword(QStringLiteral("-"), input).toStdString(), c.expected) << c.input;
    }
    std::istringstream utf8("Пароль\n");
    EXPECT_EQ(ResolveCommandLinePassword(QStringLiteral("-"), utf8), QStringLiteral("Пароль"));
}

} // namespace
