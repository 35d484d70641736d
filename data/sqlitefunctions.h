// Functions the program adds to every SQLite connection it opens.
//
//   mx_check_password(hash, typed)  1 when typed matches the bcrypt hash,
//                                   else 0 (also for NULL arguments)
//   mx_hash_password(typed)         a fresh "$2a$" hash of typed; NULL for NULL
//
// With them a connection file's user-info SQL can compare the typed password
// with MX_US.NAMEPASS on SQLite as pgcrypto's crypt() does on PostgreSQL, e.g.
//   select DBNAME as uname, DBPASS as upass from MX_US
//   where NAME = :MXUSER and mx_check_password(NAMEPASS, :MXPASS) = 1
#pragma once

class QSqlDatabase;

namespace tamsel::data {

// Registers the functions on an open SQLite database. Any other database,
// or one not open, is left alone and gives false; so does a failed
// registration.
bool RegisterSqliteFunctions(const QSqlDatabase& db);

} // namespace tamsel::data
