#include "platform/sqldb/copystatement.h"

#include "platform/sqldb/pgscanner.h"

namespace tamsel::sqldb {

bool CopiesThroughClient(const QString& text, bool standardStrings) {
    // Where the scan stands in the current statement.
    enum { Start, Copy, FileName, Rest } at = Start;
    int depth = 0;
    TPgScanner scan(text, standardStrings);
    TPgScanner::Kind kind;
    while (scan.next(kind)) {
        if (kind == TPgScanner::End) {
            at = Start;
            depth = 0;
            continue;
        }
        switch (at) {
        case Start:
            at = kind == TPgScanner::Word && scan.wordIs("copy") ? Copy : Rest;
            break;
        case Copy:
            if (kind == TPgScanner::Open)
                ++depth;
            else if (kind == TPgScanner::Close)
                --depth;
            else if (depth == 0 && kind == TPgScanner::Word && (scan.wordIs("from") || scan.wordIs("to")))
                at = FileName;
            break;
        case FileName:
            if (kind == TPgScanner::Word && (scan.wordIs("stdin") || scan.wordIs("stdout")))
                return true;
            at = Rest;
            break;
        case Rest:
            break;
        }
    }
    return false;
}

} // namespace tamsel::sqldb
