// Opening, closing and executing SQL objects, and texts run directly on a
// connection.
#pragma once

#include <QString>

namespace tamsel::data {

// Needs a live object; raises when its connection has been freed.
void SQLOpen(int handle);
// A free slot: nothing / False.
void SQLClose(int handle);
bool SQLActive(int handle);
// Runs a statement that returns no rows; tables, plain client datasets, ADO
// datasets and free slots do nothing.
void SQLExecute(int handle);
// Runs a text on a connection (through ToDatabaseText). A slot without
// connection does nothing; a handle outside 0..500 raises.
void ExecSQL(const QString& text, int connection);
// Runs a text through an ADO connection: command type 1 text, 2 stored
// procedure, 3 file, 4 table, other unknown (taken as text).
void ExecADOCommand(const QString& text, int connection, int commandType);

} // namespace tamsel::data
