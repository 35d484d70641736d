/*
 * Adds two SQL functions to an open SQLite connection that check and hash passwords through
 * CheckPasswordBytes and HashPasswordBytes. They turn SQLite values into byte arrays and turn
 * raised exceptions into SQL errors.
 */
#include "data/sqlitefunctions.h"

#include "data/passwords.h"
#include "platform/sqldb/sqliteapi.h"

#include <QByteArray>
#include <exception>
#include <sqlite3.h>

namespace tamsel::data {

namespace {

QByteArray textArgument(sqlite3_value* v) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(v));
    // sqlite3_value_text is called before sqlite3_value_bytes, so the count is that of the UTF-8
    // text. A null pointer gives an empty array.
    return QByteArray(text ? text : "", sqlite3_value_bytes(v));
}

void checkPassword(sqlite3_context* ctx, int, sqlite3_value** argv) {
    // A NULL in either argument yields 0 and not NULL, so a WHERE clause comparing with 1 finds no
    // row.
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL) {
        sqlite3_result_int(ctx, 0);
        return;
    }
    QByteArray typed = textArgument(argv[1]);
    try {
        const bool match = CheckPasswordBytes(textArgument(argv[0]), typed);
        sqlite3_result_int(ctx, match ? 1 : 0);
    } catch (const std::exception& e) {
        sqlite3_result_error(ctx, e.what(), -1);
    }
    // The copy of the typed password is zeroed after the call, whether it matched, failed or
    // raised.
    typed.fill('\0');
}

void hashPassword(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    QByteArray typed = textArgument(argv[0]);
    try {
        const QByteArray hash = HashPasswordBytes(typed);
        // SQLITE_TRANSIENT makes SQLite copy the text, because hash is destroyed when this block
        // ends.
        sqlite3_result_text(ctx, hash.constData(), int(hash.size()), SQLITE_TRANSIENT);
    } catch (const std::exception& e) {
        sqlite3_result_error(ctx, e.what(), -1);
    }
    typed.fill('\0');
}

} // namespace

bool RegisterSqliteFunctions(const QSqlDatabase& db) {
    if (!db.isOpen())
        return false;
    sqlite3* h = sqldb::SqliteHandle(db);
    if (!h)
        return false;
    // Only the check is marked deterministic. The hash takes a fresh salt each call, so SQLite
    // must not reuse one result for equal input. The && stops at the first failed registration.
    return sqlite3_create_function_v2(h, "mx_check_password", 2, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
                                      &checkPassword, nullptr, nullptr, nullptr) == SQLITE_OK &&
           sqlite3_create_function_v2(h, "mx_hash_password", 1, SQLITE_UTF8, nullptr, &hashPassword, nullptr,
                                      nullptr, nullptr) == SQLITE_OK;
}

} // namespace tamsel::data
