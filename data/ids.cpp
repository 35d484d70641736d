#include "data/ids.h"

#include "data/scopedsql.h"
#include "data/sqlmacro.h"
#include "data/sqlobject.h"
#include "data/sqlobjectexec.h"
#include "data/sqlobjectfields.h"
#include "data/strutils.h"
#include "data/transaction.h"
#include "platform/sqldb/sqlerror.h"

#include <QThread>

namespace tamsel::data {

QString& DefaultGetIdSQL() {
    static QString text;
    return text;
}

QString& DefaultUpdateIdSQL() {
    static QString text;
    return text;
}

namespace {

// Runs draw() as one step with the generator held: the statements of a
// two-text generator (read, then advance) in one transaction in which this
// session holds the generator, so two sessions never draw the same id.
//
// Outside the caller's transaction the generator is taken before the
// transaction begins (SQLite: BEGIN IMMEDIATE takes the write lock;
// PostgreSQL: a session lock on the name, released after the end), so the
// transaction's snapshot is taken after the previous holder committed and a
// serializable session reads the advanced value. A busy answer from SQLite
// (another program held the file longer than the busy wait) draws again.
// Inside the caller's transaction the lock joins that transaction.
template <class F> int Atomically(sqldb::Connection& c, const QString& generator, bool twoSteps, F draw) {
    const QString key = QStringLiteral("tamsel.id.") + generator.trimmed().toUpper();
    if (c.inTransaction()) {
        if (twoSteps)
            c.lockKey(key);
        return draw();
    }
    constexpr int kAttempts = 8;
    for (int attempt = 1;; ++attempt) {
        try {
            if (!twoSteps)
                return draw();
            c.lockKeyForSession(key, true);
            struct Unlock {
                sqldb::Connection& c;
                const QString& key;
                ~Unlock() {
                    try {
                        c.lockKeyForSession(key, false);
                    } catch (...) {
                    }
                }
            } unlock{c, key};
            c.beginImmediate();
            return RollBackOnError(
                [&] {
                    const int id = draw();
                    c.commit();
                    return id;
                },
                [&c] {
                    if (c.inTransaction())
                        c.rollback();
                });
        } catch (const sqldb::SqlError& e) {
            if (!e.busy() || attempt == kAttempts)
                throw;
            QThread::msleep(20 * attempt);
        }
    }
}

int ReadId(int sql, const QString& generator, const QString& field) {
    SQLOpen(sql);
    TSQLObject& o = SQLObjectOf(sql);
    if (o.DataSet.isEmpty())
        throw EDataError(QStringLiteral("Id generator %1 returned no value").arg(generator));
    QVariant v = GetFieldAs(sql, field, vAsInteger);
    SQLClose(sql);
    return v.toInt();
}

// An id text with its macro GETID replaced by the generator's name, as the
// macro setters would, but wherever it stands: the texts of the connection
// files write it inside a literal ("nextval('#GETID')"), and the name is a
// plain SQL name (GeneratorName).
void SetIdText(int sql, const QString& text, const QString& generator) {
    SetSQLText(sql, text, false);
    QString filled = GetSQLText(sql);
    ReplaceMacroText(filled, QStringLiteral("GETID"), generator);
    SetSQLText(sql, filled, true);
}

// One id draw on a SQL object: the GetId text, then the UpdateId text.
int Draw(int sql, const QString& generator, const QString& field, const QString& getText, const QString& updateText) {
    SetIdText(sql, getText, generator);
    int id = ReadId(sql, generator, field);
    if (!updateText.isEmpty()) {
        SetIdText(sql, updateText, generator);
        SQLExecute(sql);
    }
    return id;
}

// The generator's name goes into the id texts as it stands (a sequence's
// name, a key of the generator table): only a plain SQL name, trimmed, is
// taken, so no name can end a quoted text and reset or change a generator.
QString GeneratorName(const QString& idName) {
    const QString name = idName.trimmed();
    if (!IsSqlIdentifier(name, true))
        throw EDataError(QStringLiteral("Недопустимое имя генератора идентификаторов \"%1\": имя генератора "
                                        "состоит из латинских букв, цифр и \"_\", начинается с буквы или \"_\" и "
                                        "может идти после имени схемы с точкой")
                             .arg(idName));
    return name;
}

} // namespace

int GetIdField(const QString& idName, int connection, const QString& idFieldName) {
    const QString generator = GeneratorName(idName);
    if (!IsRegistryHandle(connection) || !DataMd().Connections[connection].Connection)
        RaiseInvalidHandle(connection);
    const QString getText = DataMd().Connections[connection].GetIdSQL;
    const QString updateText = DataMd().Connections[connection].UpdateIdSQL;
    const TScopedSQL scoped(connection);
    const int sql = scoped.Handle();
    return Atomically(*DataMd().Connections[connection].Connection, generator, !updateText.isEmpty(),
                      [&] { return Draw(sql, generator, idFieldName, getText, updateText); });
}

int GetIdOnSQLObject(int sql, const QString& idName, const QString& idFieldName) {
    const QString generator = GeneratorName(idName);
    TSQLObject& o = SQLObjectOf(sql);
    SQLClose(sql);
    const QString getText = DefaultGetIdSQL();
    const QString updateText = DefaultUpdateIdSQL();
    return Atomically(o.Conn(), generator, !updateText.isEmpty(),
                      [&] { return Draw(sql, generator, idFieldName, getText, updateText); });
}

} // namespace tamsel::data
