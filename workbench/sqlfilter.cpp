#include "workbench/sqlfilter.h"

#include <QStringList>

namespace tamsel::workbench {

namespace {

bool IsLatinLetterOrDigit(QChar c) {
    const char16_t u = c.unicode();
    return (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9');
}

bool IsIdentifierChar(QChar c) { return c == u'_' || c.isLetterOrNumber(); }

enum class TState { Plain, Literal, EscapeLiteral, Identifier, LineComment, BlockComment };

// The prefix written right before a literal's opening quote at `quote`
// (E, N or U&, in any case), when it is not the end of a longer name.
QString LiteralPrefix(const QString& sql, qsizetype quote) {
    auto standsAlone = [&](qsizetype start) { return start == 0 || !IsIdentifierChar(sql.at(start - 1)); };
    if (quote >= 2 && sql.at(quote - 1) == u'&' && (sql.at(quote - 2) == u'U' || sql.at(quote - 2) == u'u') &&
        standsAlone(quote - 2))
        return sql.mid(quote - 2, 2);
    if (quote >= 1) {
        const QChar c = sql.at(quote - 1);
        if ((c == u'E' || c == u'e' || c == u'N' || c == u'n') && standsAlone(quote - 1))
            return QString(c);
    }
    return {};
}

// A literal being read: its prefix and its text between the macros, as written.
struct TLiteral {
    QString prefix;
    QStringList pieces{QString()};
    bool closed = false;

    // The literal as SQL: unchanged without macros; else its non-empty
    // pieces and the parameter joined by concatenation.
    QString Sql() const {
        if (pieces.size() == 1 || !closed) {
            // Without a macro, or never closed (the statement is broken
            // anyway): the literal as written, macros left out.
            return prefix + QLatin1Char('\'') + pieces.join(QString()) + (closed ? QStringLiteral("'") : QString());
        }
        QStringList parts;
        for (qsizetype i = 0; i < pieces.size(); ++i) {
            if (i > 0)
                parts << QLatin1Char(':') + FilterTextParam;
            if (!pieces.at(i).isEmpty())
                parts << prefix + QLatin1Char('\'') + pieces.at(i) + QLatin1Char('\'');
        }
        return parts.size() == 1 ? parts.first() : QLatin1Char('(') + parts.join(QStringLiteral(" || ")) + QLatin1Char(')');
    }
};

// A literal written after DATE, TIME, TIMESTAMP or INTERVAL is of that type;
// a parameter cannot follow the type name, so the literal's value is cast
// to it instead. Appends the literal to sql either way.
void AppendLiteral(QString& sql, const TLiteral& literal) {
    const QString value = literal.Sql();
    if (literal.pieces.size() > 1 && literal.closed) {
        qsizetype end = sql.size();
        while (end > 0 && sql.at(end - 1).isSpace())
            --end;
        qsizetype start = end;
        while (start > 0 && IsLatinLetterOrDigit(sql.at(start - 1)))
            --start;
        const QString word = sql.mid(start, end - start);
        static const QStringList types = {QStringLiteral("DATE"), QStringLiteral("TIME"), QStringLiteral("TIMESTAMP"),
                                          QStringLiteral("INTERVAL")};
        if (types.contains(word, Qt::CaseInsensitive) &&
            (start == 0 || !(IsIdentifierChar(sql.at(start - 1)) || sql.at(start - 1) == u'.' ||
                             sql.at(start - 1) == u'"'))) {
            sql.truncate(start);
            sql += QStringLiteral("CAST(") + value + QStringLiteral(" AS ") + word + QLatin1Char(')');
            return;
        }
    }
    sql += value;
}

} // namespace

TFilterCondition BuildFilterCondition(const QString& condition, const QString& text) {
    static const QString macro = QStringLiteral("#TEXT");
    TFilterCondition out;
    TLiteral literal;
    const qsizetype n = condition.size();
    TState state = TState::Plain;
    auto inLiteral = [&] { return state == TState::Literal || state == TState::EscapeLiteral; };
    // Where the characters of the condition go: into the literal being read, or out.
    auto put = [&](QChar c) {
        if (inLiteral())
            literal.pieces.last() += c;
        else
            out.Sql += c;
    };
    qsizetype i = 0;
    while (i < n) {
        const QChar c = condition.at(i);
        // The macro, wherever it sits.
        if (c == u'#' && condition.mid(i, macro.size()).compare(macro, Qt::CaseInsensitive) == 0) {
            const qsizetype after = i + macro.size();
            if (after < n && IsLatinLetterOrDigit(condition.at(after))) {
                for (QChar m : macro)
                    put(m); // part of a longer name
            } else {
                switch (state) {
                case TState::Plain:
                    out.Sql += QLatin1Char(':') + FilterTextParam;
                    out.UsesParam = true;
                    break;
                case TState::Literal:
                case TState::EscapeLiteral:
                    literal.pieces << QString();
                    out.UsesParam = true;
                    break;
                case TState::Identifier: {
                    QString t = text;
                    out.Sql += t.replace(QLatin1Char('"'), QStringLiteral("\"\""));
                    break;
                }
                case TState::LineComment:
                case TState::BlockComment:
                    break;
                }
            }
            i = after;
            continue;
        }
        const QChar next = i + 1 < n ? condition.at(i + 1) : QChar();
        switch (state) {
        case TState::Plain:
            if (c == u'\'') {
                literal = TLiteral();
                literal.prefix = LiteralPrefix(condition, i);
                out.Sql.chop(literal.prefix.size());
                const bool escape = literal.prefix.compare(QLatin1String("E"), Qt::CaseInsensitive) == 0;
                state = escape ? TState::EscapeLiteral : TState::Literal;
            } else {
                out.Sql += c;
                if (c == u'"') {
                    state = TState::Identifier;
                } else if (c == u'-' && next == u'-') {
                    state = TState::LineComment;
                } else if (c == u'/' && next == u'*') {
                    out.Sql += next;
                    ++i;
                    state = TState::BlockComment;
                }
            }
            break;
        case TState::Literal:
        case TState::EscapeLiteral:
            if (state == TState::EscapeLiteral && c == u'\\' && i + 1 < n) {
                literal.pieces.last() += c;
                literal.pieces.last() += next;
                ++i;
            } else if (c == u'\'' && next == u'\'') {
                literal.pieces.last() += QStringLiteral("''");
                ++i;
            } else if (c == u'\'') {
                literal.closed = true;
                state = TState::Plain;
                AppendLiteral(out.Sql, literal);
            } else {
                literal.pieces.last() += c;
            }
            break;
        case TState::Identifier:
            out.Sql += c;
            if (c == u'"') {
                if (next == u'"') {
                    out.Sql += next;
                    ++i;
                } else {
                    state = TState::Plain;
                }
            }
            break;
        case TState::LineComment:
            out.Sql += c;
            if (c == u'\n')
                state = TState::Plain;
            break;
        case TState::BlockComment:
            out.Sql += c;
            if (c == u'*' && next == u'/') {
                out.Sql += next;
                ++i;
                state = TState::Plain;
            }
            break;
        }
        ++i;
    }
    if (inLiteral())
        AppendLiteral(out.Sql, literal);
    return out;
}

} // namespace tamsel::workbench
