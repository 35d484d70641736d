// New record ids from named id generators.
//
// A connection's GetId text returns the new id in a field, its UpdateId text
// (when there is one) advances the generator; both carry the macro #GETID,
// replaced by the generator's name. With two texts, reading and advancing
// run as one step: inside a transaction in which this session holds the
// generator (SQLite's write lock, a PostgreSQL advisory lock on the name,
// taken before the transaction's snapshot), so two sessions never draw the
// same id, whatever their isolation. SQLite's busy answers are waited out
// and the draw is tried again. A generator that returns no row is an error,
// never id 0. A generator name is trimmed and must be a plain SQL name
// (optionally after a schema name and a dot), since it is put into the id
// texts as it stands; any other name is refused before anything runs.
#pragma once

#include <QString>

namespace tamsel::data {

// The login connection's id texts (set by the login from the login settings).
QString& DefaultGetIdSQL();
QString& DefaultUpdateIdSQL();

int GetIdField(const QString& idName, int connection, const QString& idFieldName);
// The same through an existing SQL object and the default texts; the object
// is left closed with the last id text as its text.
int GetIdOnSQLObject(int sql, const QString& idName, const QString& idFieldName);

} // namespace tamsel::data
