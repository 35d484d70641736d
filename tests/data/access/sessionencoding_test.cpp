// Texts read back from a PostgreSQL session whose client encoding is not
// UTF-8: the server then sends every character outside ASCII in that
// encoding. A value, a column name or a message of ASCII reads as ever; any
// other text is refused with the reason (or the server refuses to send a
// character the encoding lacks), never handed over as other characters or
// U+FFFD, so nothing garbled can be written back.
#include "accessfixture.h"
#include "data/sqlmacro.h"
#include "data/sqlobject.h"
#include "data/sqlobjectexec.h"
#include "data/sqlobjectfields.h"
#include "platform/sqldb/sqlerror.h"

#include <QSqlQuery>
#include <functional>
#include <optional>

using namespace tamsel::data;
using tamsel::test::AccessFixture;
using tamsel::test::PgServer;

namespace {

const char* const kEncodings[] = {"WIN1251", "LATIN1", "SJIS", "EUC_JP", "BIG5", "KOI8R"};

// Row id of table t holds the text.
const struct {
    int id;
    const char* text;
} kValues[] = {{1, "beetle 1"}, {2, "жук"}, {3, "ソ"}, {4, "甲蟲"}, {5, "café"}};

// The message of what f raised (none when it raised nothing); f's result
// goes to *result.
std::optional<QString> refusal(const std::function<QVariant()>& f, QVariant* result = nullptr) {
    try {
        const QVariant v = f();
        if (result)
            *result = v;
    } catch (const tamsel::sqldb::SqlError& e) {
        return e.message();
    } catch (const EDataError& e) {
        return e.message();
    }
    return std::nullopt;
}

QVariant onObject(int c, int kind, const QString& text, const std::function<QVariant(int)>& work) {
    const int h = CreateSQL(c, kind, QString(), false);
    struct Free {
        int h;
        ~Free() { FreeSQL(h); }
    } free{h};
    SetSQLText(h, text, false);
    return work(h);
}

// A way a script reads the name of row id with the session in an encoding:
// set before the statement, or set by the statement itself while it runs
// (a function or procedure that changes it; its rows then come in it).
// "UTF8" leaves the session as it is.
struct Way {
    const char* name;
    std::function<QVariant(int c, int id, const QString& encoding)> read;
};

const Way kWays[] = {
    {"query, encoding set before",
     [](int c, int id, const QString& encoding) {
         ExecSQL(QStringLiteral("set client_encoding = '%1'").arg(encoding), c);
         return onObject(c, oUniQuery, QStringLiteral("select name from t where id = %1").arg(id), [](int h) {
             SQLOpen(h);
             return GetFieldAs(h, "NAME", vAsString);
         });
     }},
    {"query, encoding set by the statement",
     [](int c, int id, const QString& encoding) {
         return onObject(c, oUniQuery, QStringLiteral("select name from name_in(%1, '%2')").arg(id).arg(encoding),
                         [](int h) {
                             SQLOpen(h);
                             return GetFieldAs(h, "NAME", vAsString);
                         });
     }},
    {"function's rows, encoding set by the call",
     [](int c, int id, const QString& encoding) {
         return onObject(c, oADOStoredProc, "name_in", [&](int h) {
             SetParamAs(h, "p", id, vAsInteger);
             SetParamAs(h, "enc", encoding, vAsString);
             SQLOpen(h);
             return GetFieldAs(h, "NAME", vAsString);
         });
     }},
    {"procedure's out value, encoding set by the call",
     [](int c, int id, const QString& encoding) {
         return onObject(c, oADOStoredProc, "name_out_in", [&](int h) {
             SetParamAs(h, "p", id, vAsInteger);
             SetParamAs(h, "enc", encoding, vAsString);
             SQLExecute(h);
             return GetParamAs(h, "name", vAsString);
         });
     }},
};

class SessionEncoding : public AccessFixture {
protected:
    // An ADO connection (Qt's PostgreSQL driver) to database db, made with
    // table t of kValues, view v whose column is named outside ASCII, a
    // function and a procedure that give t's name of an id after setting
    // the session's encoding, and a function that fails with a message
    // outside ASCII.
    int connect(const QString& db) {
        PgServer& pg = PgServer::instance();
        EXPECT_TRUE(pg.ok()) << pg.error().toStdString();
        if (!pg.ok() || !pg.createDatabase(db))
            return -1;
        const int c = CreateConnectionFromLines(
            5, "MAIN", "MAIN",
            {"MXQtDriver=QPSQL", "MXQtHost=" + pg.host(), QStringLiteral("MXQtPort=%1").arg(pg.port()),
             "MXQtDatabase=" + db});
        EXPECT_TRUE(ConnectDatabase(c, pg.superUser(), pg.superPassword())) << LastConnectionError().toStdString();
        ExecSQL("drop schema public cascade; create schema public;"
                "create table t (id integer primary key, name text);"
                "create view v as select id, name as \"имя\" from t;"
                "create function name_in(p integer, enc text) returns table (name text) language plpgsql as "
                "$$ begin perform set_config('client_encoding', enc, false); "
                "return query select t.name from t where t.id = p; end $$;"
                "create procedure name_out_in(in p integer, in enc text, out name text) language plpgsql as "
                "$$ begin perform set_config('client_encoding', enc, false); "
                "select t.name into name from t where t.id = p; end $$;"
                "create function fail_in(enc text) returns table (name text) language plpgsql as "
                "$$ begin perform set_config('client_encoding', enc, false); raise exception 'жук %', 7; end $$",
                c);
        for (const auto& v : kValues)
            ExecSQL(QStringLiteral("insert into t values (%1, '%2')").arg(v.id).arg(QString::fromUtf8(v.text)), c);
        return c;
    }
    // Whether the server can write the text in the encoding at all.
    static bool representable(int c, const QString& text, const char* encoding) {
        return !refusal([&] {
                    ExecSQL(QStringLiteral("select convert_to('%1', '%2')").arg(text, QLatin1String(encoding)), c);
                    return QVariant();
                }).has_value();
    }
    // The bytes of row id's name (or the error), read by a session of its
    // own in UTF-8.
    static QString storedHex(const QString& db, int id) {
        QString hex;
        {
            QSqlDatabase d = PgServer::instance().addConnection(QStringLiteral("look"), db);
            if (!d.open())
                return d.lastError().text();
            QSqlQuery q(d);
            if (!q.exec(QStringLiteral("select encode(convert_to(name, 'UTF8'), 'hex') from t where id = %1").arg(id)) ||
                !q.next())
                return q.lastError().text();
            hex = q.value(0).toString();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("look"));
        return hex;
    }
};

} // namespace

// Every way, every encoding: ASCII reads as ever, other texts are refused.
// Where the encoding has the characters, the refusal is the program's with
// the reason: the session's encoding, when it was set before the statement;
// bytes that are no UTF-8, when the statement itself changed it (the
// server reports that after the rows). Where it lacks them, the server
// refuses to convert them. The session goes on, and reads the texts once it
// is UTF-8 again.
TEST_F(SessionEncoding, TextsOutsideAsciiAreRefusedInEveryWay) {
    const int c = connect("enc_reads");
    ASSERT_GE(c, 0);
    for (const char* encoding : kEncodings) {
        for (const auto& v : kValues) {
            const QString text = QString::fromUtf8(v.text);
            const bool ascii = v.id == 1;
            const bool representable = SessionEncoding::representable(c, text, encoding);
            for (const Way& way : kWays) {
                SCOPED_TRACE(std::string(encoding) + " / " + v.text + " / " + way.name);
                QVariant got;
                const std::optional<QString> refused =
                    refusal([&] { return way.read(c, v.id, QLatin1String(encoding)); }, &got);
                ExecSQL("set client_encoding = 'UTF8'", c);
                if (ascii) {
                    EXPECT_FALSE(refused) << refused->toStdString();
                    EXPECT_EQ(got.toString(), text);
                } else {
                    ASSERT_TRUE(refused) << "read as " << got.toString().toStdString();
                    EXPECT_FALSE(refused->contains(QChar::ReplacementCharacter)) << refused->toStdString();
                    if (representable) {
                        const QString reason = way.name == kWays[0].name
                                                   ? QStringLiteral("client_encoding = %1").arg(encoding)
                                                   : QStringLiteral("UTF-8");
                        EXPECT_TRUE(refused->contains(reason)) << refused->toStdString();
                    }
                }
                EXPECT_EQ(way.read(c, v.id, "UTF8").toString(), text);
            }
        }
    }
}

// A column named outside ASCII is refused as a value is.
TEST_F(SessionEncoding, AColumnNamedOutsideAsciiIsRefused) {
    const int c = connect("enc_names");
    ASSERT_GE(c, 0);
    const int h = CreateSQL(c, oUniQuery, QString(), false);
    SetSQLText(h, "select * from v where id = 1", false);
    const QString name = QString::fromUtf8("имя");
    for (const char* encoding : kEncodings) {
        SCOPED_TRACE(encoding);
        ExecSQL(QStringLiteral("set client_encoding = '%1'").arg(QLatin1String(encoding)), c);
        QVariant fields;
        const std::optional<QString> refused = refusal(
            [&] {
                SQLOpen(h);
                return QVariant(GetFieldByNumberAs(h, 0, vAsString).toString() + " / " +
                                GetFieldByNumberAs(h, 1, vAsString).toString());
            },
            &fields);
        SQLClose(h);
        ExecSQL("set client_encoding = 'UTF8'", c);
        ASSERT_TRUE(refused) << "opened: " << fields.toString().toStdString();
        EXPECT_FALSE(refused->contains(QChar::ReplacementCharacter)) << refused->toStdString();
        if (representable(c, name, encoding)) {
            EXPECT_TRUE(refused->contains(QStringLiteral("client_encoding = %1").arg(encoding)))
                << refused->toStdString();
        }
        SQLOpen(h);
        EXPECT_EQ(GetFieldAs(h, name, vAsString).toString(), "beetle 1");
        SQLClose(h);
    }
    FreeSQL(h);
}

// The server's message outside ASCII, through Qt's driver (a query in a
// WIN1251 session) and the bound path (a function that sets the encoding
// before it fails): its words cannot be read, so the reason stands in their
// place, with the failure's code.
TEST_F(SessionEncoding, AServerMessageOutsideAsciiIsReplacedByTheReason) {
    const int c = connect("enc_messages");
    ASSERT_GE(c, 0);
    const auto query = [&] {
        return onObject(c, oUniQuery, "select * from fail_in('WIN1251')", [](int h) {
            SQLOpen(h);
            return QVariant();
        });
    };
    ExecSQL("set client_encoding = 'WIN1251'", c);
    std::optional<QString> refused = refusal(query);
    ExecSQL("set client_encoding = 'UTF8'", c);
    ASSERT_TRUE(refused);
    EXPECT_FALSE(refused->contains(QChar::ReplacementCharacter)) << refused->toStdString();
    EXPECT_TRUE(refused->contains("client_encoding = WIN1251")) << refused->toStdString();
    EXPECT_TRUE(refused->contains("P0001")) << refused->toStdString();

    refused = refusal([&] {
        return onObject(c, oADOStoredProc, "fail_in", [](int h) {
            SetParamAs(h, "enc", "WIN1251", vAsString);
            SQLOpen(h);
            return QVariant();
        });
    });
    ExecSQL("set client_encoding = 'UTF8'", c);
    ASSERT_TRUE(refused);
    EXPECT_FALSE(refused->contains(QChar::ReplacementCharacter)) << refused->toStdString();
    EXPECT_TRUE(refused->contains("UTF-8")) << refused->toStdString();
    EXPECT_TRUE(refused->contains("P0001")) << refused->toStdString();

    // A message the session can read is the server's own.
    const std::optional<QString> readable = refusal([&] {
        return onObject(c, oUniQuery, "select * from fail_in('UTF8')", [](int h) {
            SQLOpen(h);
            return QVariant();
        });
    });
    ASSERT_TRUE(readable);
    EXPECT_TRUE(readable->contains(QString::fromUtf8("жук 7"))) << readable->toStdString();
}

// The write-back: a name read in a WIN1251 session, written back by
// a macro after the session's encoding is reset; the same for 'ソ' in SJIS,
// EUC_JP and BIG5, and for every way of reading. Whatever the script holds
// after the read (a value, or nothing: the read was refused), the stored
// bytes stay as they were.
TEST_F(SessionEncoding, NothingGarbledIsWrittenBack) {
    const int c = connect("enc_writeback");
    ASSERT_GE(c, 0);
    const struct {
        const char* encoding;
        int id;
    } cases[] = {{"WIN1251", 2}, {"SJIS", 3}, {"EUC_JP", 3}, {"BIG5", 3}};
    for (const auto& k : cases) {
        const QString before = storedHex("enc_writeback", k.id);
        for (const Way& way : kWays) {
            SCOPED_TRACE(std::string(k.encoding) + " / " + way.name);
            QVariant held;
            const std::optional<QString> refused =
                refusal([&] { return way.read(c, k.id, QLatin1String(k.encoding)); }, &held);
            ExecSQL("reset client_encoding", c);
            if (!refused) {
                onObject(c, oUniQuery, QStringLiteral("update t set name = #V where id = %1").arg(k.id), [&](int h) {
                    SetMacroStr(h, "V", held.toString());
                    SQLExecute(h);
                    return QVariant();
                });
            }
            EXPECT_EQ(storedHex("enc_writeback", k.id), before);
        }
    }
}

// A text that begins with a byte order mark (U+FEFF, as texts pasted from
// some files do) is read with it, in every way.
TEST_F(SessionEncoding, AByteOrderMarkAtTheStartIsKept) {
    const int c = connect("enc_bom");
    ASSERT_GE(c, 0);
    const QString text = QString(QChar(0xFEFF)) + QString::fromUtf8("жук");
    ExecSQL("insert into t values (10, U&'\\FEFF' || 'beetle'), (11, '" + text + "')", c);
    for (const Way& way : kWays) {
        SCOPED_TRACE(way.name);
        EXPECT_EQ(way.read(c, 10, "UTF8").toString(), QString(QChar(0xFEFF)) + "beetle");
        EXPECT_EQ(way.read(c, 11, "UTF8").toString(), text);
    }
}
