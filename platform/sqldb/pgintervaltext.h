// Intervals as a PostgreSQL server writes them, read in PostgreSQL's own
// style whatever style the session writes them in.
//
// The program's sessions write intervals in the style `postgres`
// ("1 year 2 mons -3 days +04:05:06.5"), and that text is what a script
// gets and what the program writes back. A script can set another style
// for its session (SET IntervalStyle, set_config, RESET ALL on a server
// whose default differs): `sql_standard` ("+1-2 -3 +4:05:06.5", or
// "-1 2:03:04" for an interval all of whose fields are negative),
// `iso_8601` ("P1Y2M-3DT4H5M6.5S") or `postgres_verbose`
// ("@ 1 year 2 mons -3 days 4 hours 5 mins 6.5 secs"). Each style's text is
// told by its shape, so a reader needs no knowledge of the session's setting
// (which the server reports only after the statement's rows): the text is
// read into the interval's three parts (months, days, microseconds) and
// written again as the style `postgres` writes them, character for
// character. That text means the same interval in a session of any style,
// also in `sql_standard`, which reads "-1 2:03:04" as minus one day and
// minus two hours but leaves a text with a sign on every field alone.
#pragma once

#include <QString>
#include <optional>

namespace tamsel::sqldb {

// An interval's text in any of the server's four output styles, as the
// style `postgres` writes it; nothing for a text that is no interval the
// server wrote.
std::optional<QString> PgIntervalText(const char* p, int n);

} // namespace tamsel::sqldb
