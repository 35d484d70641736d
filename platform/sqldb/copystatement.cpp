/*
 * A three-state walk over the scanner's tokens: a leading COPY arms it, the first FROM or TO at
 * depth 0 moves it on, and the very next token decides.
 */
#include "platform/sqldb/copystatement.h"

#include "platform/sqldb/pgscanner.h"

namespace tamsel::sqldb {

bool CopiesThroughClient(const QString& text, bool standardStrings) {
    // Where the scan stands in the current statement.
    enum { Copy, FileName, Rest } at = Rest;
    TPgScanner scan(text, standardStrings);
    for (TPgScanner::Kind kind; scan.next(kind);) {
        if (scan.first()) {
            at = kind == TPgScanner::Word && scan.wordIs("copy") ? Copy : Rest;
        } else if (at == Copy) {
            if (scan.depth() == 0 && kind == TPgScanner::Word && (scan.wordIs("from") || scan.wordIs("to")))
                at = FileName;
        } else if (at == FileName) {
            if (kind == TPgScanner::Word && (scan.wordIs("stdin") || scan.wordIs("stdout")))
                return true;
            // Any other token right after FROM or TO settles this statement as not through the
            // client; later FROM or TO words are ignored until the next statement starts.
            at = Rest;
        }
    }
    return false;
}

} // namespace tamsel::sqldb
