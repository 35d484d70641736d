#include "platform/sqldb/pgscanner.h"

namespace tamsel::sqldb {

using dataset::TSqlLexer;

bool TPgScanner::next(Kind& kind) {
    for (;;) {
        if (!lexer_.next())
            return false;
        const TSqlLexer::Kind k = lexer_.kind();
        if (k == TSqlLexer::Space || k == TSqlLexer::Comment)
            continue;
        if (k == TSqlLexer::Word) {
            word_ = lexer_.token();
            kind = Word;
        } else if (k == TSqlLexer::Symbol) {
            kind = lexer_.symbol() == u'('   ? Open
                   : lexer_.symbol() == u')' ? Close
                   : lexer_.symbol() == u';' ? End
                                             : Other;
        } else {
            kind = Other; // a literal or a quoted name
        }
        break;
    }
    first_ = atStart_;
    atStart_ = kind == End;
    depth_ = kind == End ? 0 : depth_ + (kind == Open) - (kind == Close);
    return true;
}

} // namespace tamsel::sqldb
