#include "workbench/sqlfilter.h"

namespace tamsel::workbench {

namespace {

bool IsLatinLetterOrDigit(QChar c) {
    const char16_t u = c.unicode();
    return (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9');
}

bool IsIdentifierChar(QChar c) { return c == u'_' || c.isLetterOrNumber(); }

enum class TState { Plain, Literal, EscapeLiteral, Identifier, LineComment, BlockComment };

} // namespace

TFilterCondition BuildFilterCondition(const QString& condition, const QString& text) {
    static const QString macro = QStringLiteral("#TEXT");
    TFilterCondition out;
    const qsizetype n = condition.size();
    TState state = TState::Plain;
    qsizetype i = 0;
    while (i < n) {
        const QChar c = condition.at(i);
        // The macro, wherever it sits.
        if (c == u'#' && condition.mid(i, macro.size()).compare(macro, Qt::CaseInsensitive) == 0) {
            const qsizetype after = i + macro.size();
            if (after < n && IsLatinLetterOrDigit(condition.at(after))) {
                out.Sql += macro; // part of a longer name
            } else {
                switch (state) {
                case TState::Plain:
                    out.Sql += QLatin1Char(':') + FilterTextParam;
                    out.UsesParam = true;
                    break;
                case TState::Literal: {
                    QString t = text;
                    out.Sql += t.replace(QLatin1Char('\''), QStringLiteral("''"));
                    break;
                }
                case TState::EscapeLiteral: {
                    QString t = text;
                    t.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
                    out.Sql += t.replace(QLatin1Char('\''), QStringLiteral("''"));
                    break;
                }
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
        out.Sql += c;
        const QChar next = i + 1 < n ? condition.at(i + 1) : QChar();
        switch (state) {
        case TState::Plain:
            if (c == u'\'') {
                const bool escape = i > 0 && (condition.at(i - 1) == u'E' || condition.at(i - 1) == u'e') &&
                                    (i < 2 || !IsIdentifierChar(condition.at(i - 2)));
                state = escape ? TState::EscapeLiteral : TState::Literal;
            } else if (c == u'"') {
                state = TState::Identifier;
            } else if (c == u'-' && next == u'-') {
                state = TState::LineComment;
            } else if (c == u'/' && next == u'*') {
                out.Sql += next;
                ++i;
                state = TState::BlockComment;
            }
            break;
        case TState::Literal:
        case TState::EscapeLiteral:
            if (state == TState::EscapeLiteral && c == u'\\' && i + 1 < n) {
                out.Sql += next;
                ++i;
            } else if (c == u'\'') {
                if (next == u'\'') {
                    out.Sql += next;
                    ++i;
                } else {
                    state = TState::Plain;
                }
            }
            break;
        case TState::Identifier:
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
            if (c == u'\n')
                state = TState::Plain;
            break;
        case TState::BlockComment:
            if (c == u'*' && next == u'/') {
                out.Sql += next;
                ++i;
                state = TState::Plain;
            }
            break;
        }
        ++i;
    }
    return out;
}

} // namespace tamsel::workbench
