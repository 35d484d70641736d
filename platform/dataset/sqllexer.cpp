#include "platform/dataset/sqllexer.h"

namespace tamsel::dataset {

namespace {

bool IsSpace(QChar c) { return c == u' ' || (c >= u'\t' && c <= u'\r'); }

bool IsNameStart(QChar c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'_' || c.unicode() >= 0x80;
}

// A character of a dollar quote's tag after its first.
bool IsTagChar(QChar c) { return IsNameStart(c) || (c >= u'0' && c <= u'9'); }

} // namespace

bool IsSqlNameChar(QChar c) { return IsTagChar(c) || c == u'$'; }

bool TSqlLexer::next() {
    start_ = end_;
    if (start_ >= s_.size())
        return false;
    const qsizetype i = start_;
    const QChar c = s_[i];
    if (IsSpace(c)) {
        kind_ = Space;
        qsizetype j = i + 1;
        while (j < s_.size() && IsSpace(s_[j]))
            ++j;
        end_ = j;
    } else if (c == u'-' && at(i + 1) == u'-') {
        // PostgreSQL ends the comment at a carriage return too.
        kind_ = Comment;
        qsizetype j = i + 2;
        while (j < s_.size() && s_[j] != u'\n' && !(postgres() && s_[j] == u'\r'))
            ++j;
        end_ = j;
    } else if (c == u'/' && at(i + 1) == u'*') {
        kind_ = Comment;
        end_ = blockComment(i);
    } else if (c == u'\'') {
        kind_ = Literal;
        end_ = quoted(i, c, dialect_ == TSqlDialect::PostgresBackslashes);
    } else if (c == u'"' || (!postgres() && c == u'`')) {
        kind_ = QuotedName;
        end_ = quoted(i, c, false);
    } else if (!postgres() && c == u'[') {
        kind_ = QuotedName;
        const qsizetype close = s_.indexOf(u']', i + 1);
        end_ = close < 0 ? s_.size() : close + 1;
    } else if (postgres() && (c == u'e' || c == u'E') && at(i + 1) == u'\'') {
        kind_ = Literal;
        end_ = quoted(i + 1, u'\'', true);
    } else if (const qsizetype body = postgres() && c == u'$' ? dollarQuoted(i) : -1; body >= 0) {
        kind_ = Literal;
        end_ = body;
    } else if (IsNameStart(c)) {
        kind_ = Word;
        qsizetype j = i + 1;
        while (j < s_.size() && IsSqlNameChar(s_[j]))
            ++j;
        end_ = j;
    } else {
        kind_ = Symbol;
        end_ = i + 1;
    }
    return true;
}

// The index after the quoted run that opens at i. A doubled quote stays
// inside; with backslashEscapes a backslash takes the next character.
qsizetype TSqlLexer::quoted(qsizetype i, QChar close, bool backslashEscapes) const {
    for (++i; i < s_.size(); ++i) {
        if (backslashEscapes && s_[i] == u'\\') {
            ++i;
        } else if (s_[i] == close) {
            if (at(i + 1) != close)
                return i + 1;
            ++i;
        }
    }
    return s_.size();
}

// A dollar-quoted body starts at i when "$tag$" stands there; the index
// after its closing "$tag$", or -1 when none starts at i.
qsizetype TSqlLexer::dollarQuoted(qsizetype i) const {
    qsizetype j = i + 1;
    if (j >= s_.size())
        return -1;
    if (s_[j] != u'$') {
        if (!IsNameStart(s_[j]))
            return -1;
        while (j < s_.size() && IsTagChar(s_[j]))
            ++j;
        if (at(j) != u'$')
            return -1;
    }
    const QStringView tag = s_.mid(i, j - i + 1);
    const qsizetype close = s_.indexOf(tag, j + 1);
    return close < 0 ? s_.size() : close + tag.size();
}

// The index after the block comment that opens at i: PostgreSQL's nest.
qsizetype TSqlLexer::blockComment(qsizetype i) const {
    int depth = 0;
    while (i < s_.size()) {
        if (s_[i] == u'/' && at(i + 1) == u'*' && (depth == 0 || postgres())) {
            ++depth;
            i += 2;
        } else if (s_[i] == u'*' && at(i + 1) == u'/') {
            i += 2;
            if (--depth == 0)
                return i;
        } else {
            ++i;
        }
    }
    return s_.size();
}

} // namespace tamsel::dataset
