// What a statement sent to a PostgreSQL session may change of what the
// program keeps for the session: the types the server gives statements'
// parameters (pgparamtypes.h), and the settings it writes reals and money
// by (pgoutputsettings.h). Told from a text before it is sent, and from a
// command tag the server answers with: one reading of statements for
// both, erring on the side of "may change" (what is kept is then asked
// again, at the cost of a question).
//
// A text is read as the server reads it (pgscanner.h): words inside
// literals, quoted names, comments and dollar-quoted bodies begin no
// statement; a literal or quoted name that names a setting counts, though,
// as a function may be given the name (set_config('extra_float_digits'
// ...)).
#pragma once

#include <QString>

namespace tamsel::sqldb {

struct TPgEffects {
    // May change the types of statements' parameters: a statement that
    // begins with CREATE, ALTER, DROP, SET, RESET, DISCARD, DO, CALL,
    // IMPORT, SECURITY or LOAD, a SELECT ... INTO, a call of set_config.
    bool types = false;
    // May change extra_float_digits or lc_monetary: SET or RESET of either
    // (by its name, or by a name written otherwise than as a plain word),
    // RESET ALL, SET or RESET of ROLE or SESSION AUTHORIZATION, DISCARD,
    // DO, EXECUTE of a prepared statement, FETCH or MOVE of a cursor, LOAD,
    // set_config, pg_settings, or either name anywhere.
    bool output = false;
    // ... by a change that may last only to the end of the transaction it
    // is made in (SET LOCAL, set_config, a DO block).
    bool outputForTransaction = false;
    // May add code to the database that runs without a statement naming
    // it (a function, a view, a rule, a trigger, a default, a policy):
    // CREATE, ALTER, DO, LOAD.
    bool code = false;
    // Told by a tag alone: the statement ended a transaction, or undid part
    // of one (COMMIT, ROLLBACK, ROLLBACK TO SAVEPOINT, whose tag is
    // ROLLBACK too, PREPARE TRANSACTION; COMMIT PREPARED and ROLLBACK
    // PREPARED end another session's).
    bool endsTransaction = false;
};

// What the statements of a text may change. standardStrings: the session's
// standard_conforming_strings is on (a backslash in '...' is no escape).
TPgEffects PgTextEffects(const QString& text, bool standardStrings);

// What a statement that the server answered with this command tag
// ("SELECT 5", "CREATE FUNCTION", "SET") may have changed, as far as the
// tag tells: a SET's tag does not say which setting, nor a SELECT's that
// it called set_config (the text tells those).
TPgEffects PgTagEffects(const char* tag);

} // namespace tamsel::sqldb
