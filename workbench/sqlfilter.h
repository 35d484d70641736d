// The filter condition of the reference-book grid picker.
//
// A filter definition names a condition whose macro #TEXT stands for the
// text the user types into the filter line, say "NAME like '%#TEXT%'" or
// "ID = #TEXT". The typed text must never change the statement, whatever
// the server makes of quotes and backslashes in literals (PostgreSQL with
// standard_conforming_strings off reads \' as a quote), so it never goes
// into the statement's text. Where the macro sits:
//   - anywhere outside quotes: the parameter :MXFILTERTEXT, bound to the text;
//   - inside a quoted literal ('...', E'...', N'...', U&'...'): the literal
//     is cut around the macro and joined with the parameter by the standard
//     concatenation, so '%#TEXT%' becomes ('%' || :MXFILTERTEXT || '%') and
//     a literal that is the macro alone becomes the parameter; a typed
//     literal (DATE '#TEXT', also TIME, TIMESTAMP, INTERVAL) becomes a cast
//     of that value to the type;
//   - inside a quoted name ("..."): the text, its double quotes doubled (a
//     backslash means nothing there on any server);
//   - inside a comment: dropped.
// The macro is matched as the SQL macros are (any letter case, not followed
// by a Latin letter or digit); "#TEXTX" is another name and stays.
#pragma once

#include <QString>

namespace tamsel::workbench {

inline const QString FilterTextParam = QStringLiteral("MXFILTERTEXT");

struct TFilterCondition {
    QString Sql;            // the condition with every #TEXT replaced
    bool UsesParam = false; // the text is bound to :MXFILTERTEXT
};

TFilterCondition BuildFilterCondition(const QString& condition, const QString& text);

} // namespace tamsel::workbench
