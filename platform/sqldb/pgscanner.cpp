#include "platform/sqldb/pgscanner.h"

namespace tamsel::sqldb {

using dataset::TSqlLexer;

bool TPgScanner::next(Kind& kind) {
    while (lexer_.next()) {
        switch (lexer_.kind()) {
        case TSqlLexer::Space:
        case TSqlLexer::Comment:
            continue;
        case TSqlLexer::Word:
            word_ = lexer_.token();
            kind = Word;
            return true;
        case TSqlLexer::Symbol:
            kind = lexer_.symbol() == u'('   ? Open
                   : lexer_.symbol() == u')' ? Close
                   : lexer_.symbol() == u';' ? End
                                             : Other;
            return true;
        case TSqlLexer::Literal:
        case TSqlLexer::QuotedName:
            kind = Other;
            return true;
        }
    }
    return false;
}

} // namespace tamsel::sqldb
