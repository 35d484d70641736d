#include "platform/sqldb/transactioncontrol.h"

namespace tamsel::sqldb {

namespace {

// Reads a PostgreSQL text statement by statement: the words a statement
// begins with, then on to the semicolon that ends it, past what cannot end
// it (comments, quoted texts and names, dollar-quoted bodies).
class TStatementReader {
public:
    explicit TStatementReader(const QString& text) : t_(text) {}

    bool atEnd() {
        skipBlanks();
        return i_ >= t_.size();
    }

    // The next word of the statement in capitals; empty where a word does
    // not come next.
    QString word() {
        skipBlanks();
        const qsizetype start = i_;
        while (i_ < t_.size() && (isWordChar(t_[i_]) || (i_ > start && t_[i_].isDigit())))
            ++i_;
        return t_.mid(start, i_ - start).toUpper();
    }

    // Moves past the statement's end (its semicolon, or the text's end).
    void skipStatement() {
        while (i_ < t_.size()) {
            const QChar c = t_[i_];
            if (c == QLatin1Char(';')) {
                ++i_;
                return;
            }
            if (skipComment())
                continue;
            if (c == QLatin1Char('\'')) {
                // E'...' reads a backslash as an escape.
                const bool escapes = i_ > 0 && (t_[i_ - 1] == QLatin1Char('E') || t_[i_ - 1] == QLatin1Char('e')) &&
                                     (i_ < 2 || !isWordChar(t_[i_ - 2]));
                skipQuoted(QLatin1Char('\''), escapes);
            } else if (c == QLatin1Char('"')) {
                skipQuoted(QLatin1Char('"'), false);
            } else if (c == QLatin1Char('$') && skipDollarQuoted()) {
            } else {
                ++i_;
            }
        }
    }

private:
    static bool isWordChar(QChar c) { return c.isLetter() || c == QLatin1Char('_'); }

    void skipBlanks() {
        while (i_ < t_.size()) {
            if (t_[i_].isSpace())
                ++i_;
            else if (!skipComment())
                return;
        }
    }

    // A comment at the current place: moved past, true.
    bool skipComment() {
        if (t_.mid(i_, 2) == QLatin1String("--")) {
            const qsizetype end = t_.indexOf(QLatin1Char('\n'), i_);
            i_ = end < 0 ? t_.size() : end + 1;
            return true;
        }
        if (t_.mid(i_, 2) != QLatin1String("/*"))
            return false;
        // Block comments nest.
        int depth = 0;
        while (i_ < t_.size()) {
            if (t_.mid(i_, 2) == QLatin1String("/*")) {
                ++depth;
                i_ += 2;
            } else if (t_.mid(i_, 2) == QLatin1String("*/")) {
                i_ += 2;
                if (--depth == 0)
                    break;
            } else {
                ++i_;
            }
        }
        return true;
    }

    // From an opening quote to past its closing one; a doubled quote is
    // one character of the text.
    void skipQuoted(QChar quote, bool escapes) {
        ++i_;
        while (i_ < t_.size()) {
            const QChar c = t_[i_];
            if (escapes && c == QLatin1Char('\\')) {
                i_ += 2;
            } else if (c == quote) {
                if (i_ + 1 < t_.size() && t_[i_ + 1] == quote) {
                    i_ += 2;
                } else {
                    ++i_;
                    return;
                }
            } else {
                ++i_;
            }
        }
    }

    // $tag$...$tag$ at the current place: moved past, true; a "$" that
    // opens none ($1, a name's "$") is left to the caller.
    bool skipDollarQuoted() {
        qsizetype j = i_ + 1;
        while (j < t_.size() && (isWordChar(t_[j]) || (j > i_ + 1 && t_[j].isDigit())))
            ++j;
        if (j >= t_.size() || t_[j] != QLatin1Char('$') || (i_ > 0 && (isWordChar(t_[i_ - 1]) || t_[i_ - 1].isDigit())))
            return false;
        const QString tag = t_.mid(i_, j - i_ + 1);
        const qsizetype close = t_.indexOf(tag, j + 1);
        i_ = close < 0 ? t_.size() : close + tag.size();
        return true;
    }

    const QString& t_;
    qsizetype i_ = 0;
};

} // namespace

TTransactionControl ScanTransactionControl(const QString& text) {
    TTransactionControl control;
    TStatementReader r(text);
    while (!r.atEnd()) {
        const QString first = r.word();
        if (first == QLatin1String("BEGIN") || first == QLatin1String("START") ||
            first == QLatin1String("SAVEPOINT") || first == QLatin1String("RELEASE")) {
            control.any = true;
        } else if (first == QLatin1String("COMMIT") || first == QLatin1String("END")) {
            // COMMIT PREPARED ends a prepared transaction, not the session's.
            if (r.word() != QLatin1String("PREPARED"))
                control.any = control.commits = true;
        } else if (first == QLatin1String("ROLLBACK") || first == QLatin1String("ABORT")) {
            QString next = r.word();
            if (next == QLatin1String("WORK") || next == QLatin1String("TRANSACTION"))
                next = r.word();
            if (next == QLatin1String("TO"))
                control.any = true;
            else if (next != QLatin1String("PREPARED"))
                control.any = control.rollsBack = true;
        } else if (first == QLatin1String("PREPARE")) {
            if (r.word() == QLatin1String("TRANSACTION"))
                control.any = true;
        }
        r.skipStatement();
    }
    return control;
}

} // namespace tamsel::sqldb
