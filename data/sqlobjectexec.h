// Opening, closing and executing SQL objects, and texts run directly on a
// connection.
#pragma once

#include <QString>

namespace tamsel::data {

// Every routine that acts on an object raises "invalid handle N" for a
// handle that holds none, so a script that lost its object stops instead of
// running on as if its statement had run.

// Raises besides when the object's connection has been freed.
void SQLOpen(int handle);
void SQLClose(int handle);
// Opens a closed object, or moves an open one to its first record so that
// its rows can be read again from the start. A one-way query that has moved
// past its first record cannot go back: it is closed and run again. Every
// place that reads an object's rows again (report bands, pickers, the cube
// build) goes through here.
void SQLRewind(int handle);
// False also for a handle that holds no object.
bool SQLActive(int handle);
// Runs a statement that returns no rows; tables, plain client datasets and
// ADO datasets do nothing.
void SQLExecute(int handle);
// Runs a text on a connection (through ToDatabaseText).
void ExecSQL(const QString& text, int connection);
// Runs a text through an ADO connection: command type 1 text, 2 stored
// procedure, 3 file, 4 table, other unknown (taken as text).
void ExecADOCommand(const QString& text, int connection, int commandType);

} // namespace tamsel::data
