// Qt's ODBC driver's own warnings kept inside the program.
//
// Qt's ODBC driver writes a warning through Qt's message handler for every
// statement that fails ("QODBCResult::exec: Unable to execute statement:"),
// with the ODBC driver's whole diagnostic: the server's DETAIL lines
// ("Failing row contains (7, topsecret42, ...)") and the values it quotes
// (invalid input syntax for type integer: "hunter2"). Qt's default handler
// prints them on standard error, which the workbench and an unattended run
// share with the run's own lines. The failure itself reaches the user as
// the statement's error, worded without such values (sqlerror.h), so these
// warnings are dropped; every other message goes on to the handler that was
// installed before.
#pragma once

namespace tamsel::sqldb {

// Installs the filter, once per process (later calls do nothing).
void KeepOdbcDriverWarningsInside();

} // namespace tamsel::sqldb
