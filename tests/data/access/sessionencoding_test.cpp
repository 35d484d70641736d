// Texts on a PostgreSQL session whose client encoding is not UTF-8, through
// the server's own driver and through ODBC: the server then sends every
// character outside ASCII in that encoding, and reads the program's UTF-8
// bytes as other characters. A value, a column name or a message of ASCII
// reads as ever; any other text is refused with the reason (or the server
// refuses to send a character the encoding lacks), never handed over as
// other characters or U+FFFD, so nothing garbled can be written back; and
// texts outside ASCII are not sent.
#include "accessfixture.h"
#include "data/sqlmacro.h"
#include "data/sqlobject.h"
#include "data/sqlobjectexec.h"
#include "data/sqlobjectfields.h"
#include "data/transaction.h"
#include "platform/sqldb/sqlerror.h"

#include <QCoreApplication>
#include <QSqlQuery>
#include <QTranslator>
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
    bool procedure = false; // procedures are called through the server's own driver only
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
    {"query in a transaction, encoding set before",
     [](int c, int id, const QString& encoding) {
         StartTransaction(c);
         try {
             ExecSQL(QStringLiteral("set client_encoding = '%1'").arg(encoding), c);
             const QVariant name =
                 onObject(c, oUniQuery, QStringLiteral("select name from t where id = %1").arg(id), [](int h) {
                     SQLOpen(h);
                     return GetFieldAs(h, "NAME", vAsString);
                 });
             CommitTransaction(c);
             return name;
         } catch (...) {
             // The refusal has not ended the transaction: it is still there to roll back.
             RollbackTransaction(c);
             throw;
         }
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
     },
     true},
    {"procedure's out value, encoding set by the call",
     [](int c, int id, const QString& encoding) {
         return onObject(c, oADOStoredProc, "name_out_in", [&](int h) {
             SetParamAs(h, "p", id, vAsInteger);
             SetParamAs(h, "enc", encoding, vAsString);
             SQLExecute(h);
             return GetParamAs(h, "name", vAsString);
         });
     },
     true},
};

// The layers: an ADO connection naming the server's own driver, and one
// through the ODBC driver of PostgreSQL.
enum class Layer { OwnDriver, Odbc };
const Layer kLayers[] = {Layer::OwnDriver, Layer::Odbc};
const char* nameOf(Layer layer) { return layer == Layer::Odbc ? "ODBC" : "own driver"; }

// Qt's own words in another language than English, as the workbench shows
// them (it loads Qt's Russian texts): the server's words stand among them.
class TranslatedQtTexts : public QTranslator {
public:
    bool isEmpty() const override { return false; }
    QString translate(const char*, const char* source, const char*, int) const override {
        return QStringLiteral("Перевод: ") + QString::fromUtf8(source);
    }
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
        if (c < 0)
            return c;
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
    // The connection of each layer to database db, made as connect() makes
    // it (index by Layer).
    std::vector<int> connectLayers(const QString& db) {
        const int own = connect(db);
        if (own < 0)
            return {};
        const int odbc = odbcLogOn(PgServer::instance(), db);
        if (odbc < 0)
            return {};
        return {own, odbc};
    }
    // Whether the server can write the text in the encoding at all.
    static bool representable(int c, const QString& text, const char* encoding) {
        return !refusal([&] {
                    ExecSQL(QStringLiteral("select convert_to('%1', '%2')").arg(text, QLatin1String(encoding)), c);
                    return QVariant();
                }).has_value();
    }
    // The bytes of row id's name (empty when there is no such row, the
    // error when it cannot be read), read by a session of its own in UTF-8.
    static QString storedHex(const QString& db, int id) {
        QString hex;
        {
            QSqlDatabase d = PgServer::instance().addConnection(QStringLiteral("look"), db);
            if (!d.open())
                return d.lastError().text();
            QSqlQuery q(d);
            if (!q.exec(QStringLiteral("select encode(convert_to(name, 'UTF8'), 'hex') from t where id = %1").arg(id)))
                hex = q.lastError().text();
            else if (q.next())
                hex = q.value(0).toString();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("look"));
        return hex;
    }
};

} // namespace

// Every layer, way and encoding: ASCII reads as ever, other texts are
// refused. Where the encoding has the characters, the refusal is the
// program's with the reason: the session's encoding, when it was set before
// the statement; bytes that are no UTF-8, when the statement itself changed
// it (the server reports that after the rows). Where it lacks them, the
// server refuses to convert them. The session goes on, and reads the texts
// once it is UTF-8 again.
TEST_F(SessionEncoding, TextsOutsideAsciiAreRefusedInEveryWay) {
    const std::vector<int> connections = connectLayers("enc_reads");
    ASSERT_EQ(connections.size(), 2u);
    for (const Layer layer : kLayers) {
        const int c = connections[size_t(layer)];
        for (const char* encoding : kEncodings) {
            for (const auto& v : kValues) {
                const QString text = QString::fromUtf8(v.text);
                const bool ascii = v.id == 1;
                const bool representable = SessionEncoding::representable(c, text, encoding);
                for (const Way& way : kWays) {
                    if (way.procedure && layer == Layer::Odbc)
                        continue;
                    SCOPED_TRACE(std::string(nameOf(layer)) + " / " + encoding + " / " + v.text + " / " + way.name);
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
                            const QString reason = QString(way.name).contains("encoding set before")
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
}

// A column named outside ASCII is refused as a value is, on every layer.
TEST_F(SessionEncoding, AColumnNamedOutsideAsciiIsRefused) {
    const std::vector<int> connections = connectLayers("enc_names");
    ASSERT_EQ(connections.size(), 2u);
    const QString name = QString::fromUtf8("имя");
    for (const Layer layer : kLayers) {
        const int c = connections[size_t(layer)];
        const int h = CreateSQL(c, oUniQuery, QString(), false);
        SetSQLText(h, "select * from v where id = 1", false);
        for (const char* encoding : kEncodings) {
            SCOPED_TRACE(std::string(nameOf(layer)) + " / " + encoding);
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
}

// The server's message outside ASCII cannot be read in a WIN1251 session,
// nor when a function sets the encoding before it fails (its message comes
// in WIN1251 while the session is read as UTF-8): the reason stands in the
// place of its words, with the failure's code. The same message in a UTF-8
// session is the server's own, and so is a message of ASCII in a WIN1251
// session, whatever language the driver's own words around it are in.
TEST_F(SessionEncoding, ServerMessagesReadOrAreReplacedByTheReason) {
    const std::vector<int> connections = connectLayers("enc_messages");
    ASSERT_EQ(connections.size(), 2u);
    TranslatedQtTexts translated;
    QCoreApplication::installTranslator(&translated);
    const auto query = [](int c, const QString& text) {
        return onObject(c, oUniQuery, text, [](int h) {
            SQLOpen(h);
            return QVariant();
        });
    };
    const auto procedure = [](int c, const QString&) {
        return onObject(c, oADOStoredProc, "fail_in", [](int h) {
            SetParamAs(h, "enc", "WIN1251", vAsString);
            SQLOpen(h);
            return QVariant();
        });
    };
    const struct {
        const char* session;
        const char* text; // nullptr: the procedure fail_in, which sets WIN1251
        const char* says;
        const char* code; // nullptr: the server's own words
    } cases[] = {
        {"WIN1251", "select * from fail_in('WIN1251')", "client_encoding = WIN1251", "P0001"},
        {"UTF8", "select * from fail_in('WIN1251')", "UTF-8", "P0001"},
        {"UTF8", nullptr, "UTF-8", "P0001"},
        {"UTF8", "select * from fail_in('UTF8')", "жук 7", nullptr},
        {"WIN1251", "select 1/0", "division by zero", nullptr},
        {"SJIS", "select * from no_such_table", "relation \"no_such_table\" does not exist", nullptr},
    };
    for (const Layer layer : kLayers) {
        const int c = connections[size_t(layer)];
        for (const auto& k : cases) {
            if (!k.text && layer == Layer::Odbc)
                continue;
            SCOPED_TRACE(std::string(nameOf(layer)) + " / " + k.session + " / " + (k.text ? k.text : "procedure"));
            ExecSQL(QStringLiteral("set client_encoding = '%1'").arg(QLatin1String(k.session)), c);
            const QString text = QString::fromUtf8(k.text ? k.text : "");
            const std::optional<QString> refused = refusal([&] { return k.text ? query(c, text) : procedure(c, text); });
            ExecSQL("set client_encoding = 'UTF8'", c);
            ASSERT_TRUE(refused);
            EXPECT_FALSE(refused->contains(QChar::ReplacementCharacter)) << refused->toStdString();
            EXPECT_TRUE(refused->contains(QString::fromUtf8(k.says))) << refused->toStdString();
            if (k.code)
                EXPECT_TRUE(refused->contains(QLatin1String(k.code))) << refused->toStdString();
            else
                EXPECT_FALSE(refused->contains(QStringLiteral("нельзя прочесть"))) << refused->toStdString();
        }
    }
    QCoreApplication::removeTranslator(&translated);
}

// While the session is not UTF-8, a statement holding a text outside ASCII
// and a text parameter are refused before they are sent, on every layer and
// every way a script writes (the server would store other characters); the
// table is as it was. Once the session is UTF-8 again the same writes store
// the texts exactly.
TEST_F(SessionEncoding, TextsOutsideAsciiAreNotSent) {
    const std::vector<int> connections = connectLayers("enc_writes");
    ASSERT_EQ(connections.size(), 2u);
    const struct {
        const char* name;
        std::function<void(int c, int id, const QString& text)> write;
    } ways[] = {
        {"ExecSQL", [](int c, int id, const QString& text) {
             ExecSQL(QStringLiteral("insert into t values (%1, '%2')").arg(id).arg(text), c);
         }},
        {"literal",
         [](int c, int id, const QString& text) {
             onObject(c, oUniQuery, QStringLiteral("insert into t values (%1, '%2')").arg(id).arg(text), [](int h) {
                 SQLExecute(h);
                 return QVariant();
             });
         }},
        {"parameter", [](int c, int id, const QString& text) {
             onObject(c, oUniQuery, QStringLiteral("insert into t values (%1, :V)").arg(id), [&](int h) {
                 SetParamAs(h, "V", text, vAsString);
                 SQLExecute(h);
                 return QVariant();
             });
         }},
    };
    const struct {
        const char* encoding;
        const char* text;
    } cases[] = {{"WIN1251", "жук"}, {"SJIS", "ソ"}};
    int id = 100;
    for (const Layer layer : kLayers) {
        const int c = connections[size_t(layer)];
        for (const auto& k : cases)
            for (const auto& way : ways) {
                SCOPED_TRACE(std::string(nameOf(layer)) + " / " + k.encoding + " / " + way.name);
                const QString text = QString::fromUtf8(k.text);
                ++id;
                ExecSQL(QStringLiteral("set client_encoding = '%1'").arg(QLatin1String(k.encoding)), c);
                const std::optional<QString> refused = refusal([&] {
                    way.write(c, id, text);
                    return QVariant();
                });
                ExecSQL("set client_encoding = 'UTF8'", c);
                ASSERT_TRUE(refused) << "sent";
                EXPECT_TRUE(refused->contains(QStringLiteral("client_encoding = %1").arg(k.encoding)))
                    << refused->toStdString();
                EXPECT_EQ(storedHex("enc_writes", id), QString()) << "stored";
                way.write(c, id, text);
                EXPECT_EQ(storedHex("enc_writes", id), QString::fromLatin1(text.toUtf8().toHex()));
            }
    }
}

// The write-back: a name read in a WIN1251 session, written back by
// a macro after the session's encoding is reset; the same for 'ソ' in SJIS,
// EUC_JP and BIG5, and for every layer and way of reading. Whatever the
// script holds after the read (a value, or nothing: the read was refused),
// the stored bytes stay as they were.
TEST_F(SessionEncoding, NothingGarbledIsWrittenBack) {
    const std::vector<int> connections = connectLayers("enc_writeback");
    ASSERT_EQ(connections.size(), 2u);
    const struct {
        const char* encoding;
        int id;
    } cases[] = {{"WIN1251", 2}, {"SJIS", 3}, {"EUC_JP", 3}, {"BIG5", 3}};
    for (const Layer layer : kLayers) {
        const int c = connections[size_t(layer)];
        for (const auto& k : cases) {
            const QString before = storedHex("enc_writeback", k.id);
            for (const Way& way : kWays) {
                if (way.procedure && layer == Layer::Odbc)
                    continue;
                SCOPED_TRACE(std::string(nameOf(layer)) + " / " + k.encoding + " / " + way.name);
                QVariant held;
                const std::optional<QString> refused =
                    refusal([&] { return way.read(c, k.id, QLatin1String(k.encoding)); }, &held);
                ExecSQL("reset client_encoding", c);
                if (!refused) {
                    onObject(c, oUniQuery, QStringLiteral("update t set name = #V where id = %1").arg(k.id),
                             [&](int h) {
                                 SetMacroStr(h, "V", held.toString());
                                 SQLExecute(h);
                                 return QVariant();
                             });
                }
                EXPECT_EQ(storedHex("enc_writeback", k.id), before);
            }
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

// A procedure whose object is set up while the session is not UTF-8 cannot
// have its parameters read from the server when one is named outside ASCII:
// a parameter asked for by name says so, with the reason, and so does the
// call. Once the session is UTF8 again the same object reads them. A
// procedure named and described in ASCII is looked up in any session.
TEST_F(SessionEncoding, AProcedureSetUpInAnotherEncodingSaysWhyAndReadsItsParametersLater) {
    const int c = connect("enc_procedure");
    ASSERT_GE(c, 0);
    ExecSQL(QString::fromUtf8("create function name_of(\"ид\" integer) returns table (name text) language sql as "
                              "$$ select t.name from t where t.id = $1 $$"),
            c);
    ExecSQL("set client_encoding = 'WIN1251'", c);
    const int h = CreateSQL(c, oADOStoredProc, QString(), false);
    SetSQLText(h, "name_of", false);
    const QString id = QString::fromUtf8("ид");
    for (const auto& step : std::initializer_list<std::function<void()>>{
             [&] { SetParamAs(h, id, 1, vAsInteger); }, [&] { GetParamAs(h, id, vAsInteger); }, [&] { SQLOpen(h); }}) {
        const std::optional<QString> refused = refusal([&] {
            step();
            return QVariant();
        });
        ASSERT_TRUE(refused);
        EXPECT_TRUE(refused->contains("client_encoding = WIN1251")) << refused->toStdString();
    }
    const int ascii = CreateSQL(c, oADOStoredProc, QString(), false);
    SetSQLText(ascii, "name_in", false);
    SetParamAs(ascii, "p", 1, vAsInteger);
    SetParamAs(ascii, "enc", "WIN1251", vAsString);
    SQLOpen(ascii);
    EXPECT_EQ(GetFieldAs(ascii, "NAME", vAsString).toString(), "beetle 1");
    FreeSQL(ascii);
    ExecSQL("set client_encoding = 'UTF8'", c);
    SetParamAs(h, id, 2, vAsInteger);
    SQLOpen(h);
    EXPECT_EQ(GetFieldAs(h, "NAME", vAsString).toString(), QString::fromUtf8("жук"));
    FreeSQL(h);
}

// Texts of ASCII are the same bytes in every encoding: in a session that is
// not UTF-8 they go as parameters and macro values on every layer, while a
// text outside ASCII is refused (TextsOutsideAsciiAreNotSent).
TEST_F(SessionEncoding, AsciiParametersGoInEverySession) {
    const std::vector<int> connections = connectLayers("enc_ascii");
    ASSERT_EQ(connections.size(), 2u);
    for (const Layer layer : kLayers) {
        const int c = connections[size_t(layer)];
        for (const char* encoding : kEncodings) {
            SCOPED_TRACE(std::string(nameOf(layer)) + " / " + encoding);
            ExecSQL(QStringLiteral("set client_encoding = '%1'").arg(QLatin1String(encoding)), c);
            const std::optional<QString> refused = refusal([&] {
                return onObject(c, oUniQuery, "select id from t where name = :N and 'a\\b' = :S", [](int h) {
                    SetParamAs(h, "N", "beetle 1", vAsString);
                    SetParamAs(h, "S", "a\\b", vAsString);
                    SQLOpen(h);
                    return GetFieldAs(h, "ID", vAsInteger);
                });
            });
            ExecSQL("set client_encoding = 'UTF8'", c);
            EXPECT_FALSE(refused) << refused->toStdString();
        }
    }
}

// A statement whose result cannot be read (its text comes in WIN1251) is
// refused. Inside a transaction it leaves nothing behind on every layer,
// the first statement of the transaction too, and the transaction goes on;
// a server's message outside ASCII is replaced by the reason and its
// SQLSTATE there as outside. Outside a transaction the server has stored
// the row already, and the message says that the statement ran.
TEST_F(SessionEncoding, AStatementWhoseResultIsRefusedLeavesNothingInATransaction) {
    const std::vector<int> connections = connectLayers("enc_refused");
    ASSERT_EQ(connections.size(), 2u);
    const auto insertReturning = [](int c, int id) {
        return refusal([&] {
            return onObject(c, oUniQuery,
                            QStringLiteral("insert into t select %1, name from t where id = 2 returning name").arg(id),
                            [](int h) {
                                SQLOpen(h);
                                return GetFieldAs(h, "NAME", vAsString);
                            });
        });
    };
    const auto rows = [](int c, const QString& ids) {
        return onObject(c, oUniQuery, QStringLiteral("select count(*) as N from t where id in (%1)").arg(ids),
                        [](int h) {
                            SQLOpen(h);
                            return GetFieldAs(h, "N", vAsInteger);
                        })
            .toInt();
    };
    int id = 200;
    for (const Layer layer : kLayers) {
        SCOPED_TRACE(nameOf(layer));
        const int c = connections[size_t(layer)];
        const int first = ++id, kept = ++id, second = ++id, outside = ++id;
        ExecSQL("set client_encoding = 'WIN1251'", c);
        StartTransaction(c);
        const std::optional<QString> refusedFirst = insertReturning(c, first);
        ExecSQL(QStringLiteral("insert into t values (%1, 'kept')").arg(kept), c);
        const std::optional<QString> refusedSecond = insertReturning(c, second);
        const std::optional<QString> message = refusal([&] {
            return onObject(c, oUniQuery, "select * from fail_in('WIN1251')", [](int h) {
                SQLOpen(h);
                return QVariant();
            });
        });
        CommitTransaction(c);
        for (const std::optional<QString>& r : {refusedFirst, refusedSecond}) {
            ASSERT_TRUE(r);
            EXPECT_TRUE(r->contains("client_encoding = WIN1251")) << r->toStdString();
            EXPECT_FALSE(r->contains(QStringLiteral("Команда выполнена"))) << r->toStdString();
        }
        ASSERT_TRUE(message);
        EXPECT_TRUE(message->contains("client_encoding = WIN1251") && message->contains("P0001"))
            << message->toStdString();
        const std::optional<QString> refusedOutside = insertReturning(c, outside);
        ExecSQL("set client_encoding = 'UTF8'", c);
        EXPECT_EQ(rows(c, QStringLiteral("%1, %2").arg(first).arg(second)), 0);
        EXPECT_EQ(rows(c, QString::number(kept)), 1);
        ASSERT_TRUE(refusedOutside);
        EXPECT_TRUE(refusedOutside->contains(QStringLiteral("Команда выполнена, и ее изменения сохранены")))
            << refusedOutside->toStdString();
        EXPECT_TRUE(refusedOutside->contains("client_encoding = WIN1251")) << refusedOutside->toStdString();
        EXPECT_EQ(rows(c, QString::number(outside)), 1);
    }
}
