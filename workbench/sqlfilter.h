// The filter condition of the reference-book grid picker.
//
// A filter definition names a condition whose macro #TEXT stands for the
// text the user types into the filter line, say "NAME like '%#TEXT%'" or
// "ID = #TEXT". The typed text must never change the statement's
// structure, so it goes in by where the macro sits:
//   - inside a quoted literal ('...', E'...' or "..."): as literal text,
//     the quote doubled (and in an E'...' literal the backslash too);
//   - inside a comment: dropped;
//   - anywhere else: as the parameter :MXFILTERTEXT, bound to the text.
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
