#include "script/engine/parser.h"

#include "script/engine/script_utils.h"

#include <QHash>

#include <algorithm>

namespace tamsel::engine {

namespace {

struct ReservedWord { const char* word; quint8 code; };

// Sorted by the word in byte order; the binary search below relies on it.
const ReservedWord kReserved[56] = {
    {"AND", 30}, {"ARRAY", 31}, {"AS", 77}, {"BEGIN", 32}, {"BREAK", 65}, {"CASE", 33},
    {"CLASS", 66}, {"CONST", 34}, {"CONSTRUCTOR", 67}, {"CONTINUE", 80}, {"DESTRUCTOR", 68},
    {"DIV", 35}, {"DO", 36}, {"DOWNTO", 37}, {"ELSE", 38}, {"END", 39}, {"EXCEPT", 82},
    {"EXIT", 64}, {"EXTERNAL", 84}, {"FINALLY", 83}, {"FOR", 40}, {"FORWARD", 85},
    {"FUNCTION", 41}, {"IF", 42}, {"IN", 43}, {"INHERITED", 69}, {"IS", 78}, {"MOD", 44},
    {"NOT", 45}, {"OF", 46}, {"OR", 47}, {"OVERRIDE", 76}, {"PRIVATE", 70}, {"PROCEDURE", 48},
    {"PROGRAM", 49}, {"PROPERTY", 74}, {"PROTECTED", 73}, {"PUBLIC", 71}, {"PUBLISHED", 72},
    {"RECORD", 51}, {"REPEAT", 50}, {"SET", 52}, {"SHL", 53}, {"SHR", 54}, {"THEN", 55},
    {"TO", 56}, {"TRY", 81}, {"TYPE", 57}, {"UNIT", 79}, {"UNTIL", 58}, {"USES", 59},
    {"VAR", 60}, {"VIRTUAL", 75}, {"WHILE", 61}, {"WITH", 62}, {"XOR", 63},
};

bool isLetter(ushort c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool isDigit(ushort c) { return c >= '0' && c <= '9'; }
bool isHex(ushort c) { return isDigit(c) || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'); }
bool isSpace(ushort c) { return c == 9 || c == 10 || c == 13 || c == 32; }

// Byte-wise comparison of a word against a reserved word; a longer word with
// the shorter as prefix is greater.
int compareWord(const QString& w, const char* r) {
    qsizetype n = std::min<qsizetype>(w.size(), 255);
    qsizetype i = 0;
    for (; i < n && r[i]; ++i) {
        ushort a = w[i].unicode(), b = uchar(r[i]);
        if (a != b) return a < b ? -1 : 1;
    }
    if (i < n) return 1;
    if (r[i]) return -1;
    return 0;
}

} // namespace

quint8 FindReservedWord(const QString& upperWord) {
    int low = 0, high = 55;
    while (low <= high) {
        int mid = (low + high) / 2;
        int c = compareWord(upperWord, kReserved[mid].word);
        if (c == 0) return kReserved[mid].code;
        if (c > 0) low = mid + 1; else high = mid - 1;
    }
    return tkIdent;
}

ScanResult ReadToken(const QString& text, qint32 pos) {
    const qint32 n = qint32(text.size());
    auto at = [&](qint32 i) -> ushort { return i < n ? text[i].unicode() : 0; };
    ushort c = at(pos);
    if (pos >= n || c == 0) return {tkEnd, 0, sfNone};
    qint32 p = pos;
    if (isSpace(c)) {
        while (p < n && isSpace(at(p))) ++p;
        return {tkSpace, p - pos, sfNone};
    }
    switch (c) {
    case '#':
        if (at(pos + 1) == '$') {
            p = pos + 2;
            while (isLetter(at(p)) || isDigit(at(p))) ++p;
            return {tkChar, p - pos, sfNone};
        }
        p = pos + 1;
        while (isDigit(at(p))) ++p;
        if (isLetter(at(p)) || at(p) == '_') return {tkChar, p - pos, sfChar};
        return {tkChar, p - pos, sfNone};
    case '$':
        p = pos + 1;
        while (isHex(at(p))) ++p;
        return {tkHex, p - pos, sfNone};
    case '\'':
        p = pos + 1;
        for (;;) {
            ushort d = at(p);
            if (p >= n || d == 0 || d == 13 || d == 10) return {tkString, p - pos, sfString};
            ++p;
            if (d == '\'') return {tkString, p - pos, sfNone};
        }
    case '(':
        if (at(pos + 1) == '*') {
            p = pos + 1; // the "*" of the opener may close the comment: "(*)"
            for (;;) {
                if (p >= n) return {tkComment, p - pos, sfComment};
                if (at(p) == '*' && at(p + 1) == ')') return {tkComment, p + 2 - pos, sfNone};
                ++p;
            }
        }
        return {tkOpenRound, 1, sfNone};
    case '/':
        if (at(pos + 1) == '/') {
            p = pos + 2;
            while (p < n && at(p) != 13 && at(p) != 10) ++p;
            // The end of the text closes a comment on the last line.
            if (p >= n) return {tkComment, p - pos, sfNone};
            ++p;
            if (p < n && (at(p) == 13 || at(p) == 10)) ++p;
            return {tkComment, p - pos, sfNone};
        }
        return {tkSlash, 1, sfNone};
    case '{':
        p = pos + 1;
        while (p < n && at(p) != '}') ++p;
        if (p >= n) return {tkComment, p - pos, sfComment};
        return {tkComment, p + 1 - pos, sfNone};
    case ':': return at(pos + 1) == '=' ? ScanResult{tkAssign, 2, sfNone} : ScanResult{tkColon, 1, sfNone};
    case '<':
        if (at(pos + 1) == '=') return {tkLessEqual, 2, sfNone};
        if (at(pos + 1) == '>') return {tkNotEqual, 2, sfNone};
        return {tkLess, 1, sfNone};
    case '>': return at(pos + 1) == '=' ? ScanResult{tkGreaterEqual, 2, sfNone} : ScanResult{tkGreater, 1, sfNone};
    case ';': return {tkSemicolon, 1, sfNone};
    case ',': return {tkComma, 1, sfNone};
    case '.': return {tkPeriod, 1, sfNone};
    case ')': return {tkCloseRound, 1, sfNone};
    case '*': return {tkStar, 1, sfNone};
    case '+': return {tkPlus, 1, sfNone};
    case '-': return {tkMinus, 1, sfNone};
    case '=': return {tkEqual, 1, sfNone};
    case '@': return {tkAt, 1, sfNone};
    case '[': return {tkOpenBlock, 1, sfNone};
    case ']': return {tkCloseBlock, 1, sfNone};
    case '^': return {tkCaret, 1, sfNone};
    default: break;
    }
    if (isDigit(c)) {
        bool real = false;
        while (isDigit(at(p))) ++p;
        if (at(p) == '.') {
            real = true;
            ++p;
            while (isDigit(at(p))) ++p;
        }
        if (at(p) == 'E' || at(p) == 'e') {
            // An exponent is one token with its optional sign, so 1e-5 is one number.
            real = true;
            ++p;
            if ((at(p) == '+' || at(p) == '-') && isDigit(at(p + 1))) ++p;
            while (isDigit(at(p))) ++p;
        }
        return {quint8(real ? tkReal : tkInteger), p - pos, sfNone};
    }
    if (isLetter(c) || c == '_') {
        while (isLetter(at(p)) || isDigit(at(p)) || at(p) == '_') ++p;
        return {tkIdent, p - pos, sfNone};
    }
    return {tkComment, 1, sfCharacter};
}

qint64 Utf8Size(QStringView text) {
    qint64 bytes = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = text[i].unicode();
        if (c < 0x80) {
            bytes += 1;
        } else if (c < 0x800) {
            bytes += 2;
        } else if (QChar::isHighSurrogate(c) && i + 1 < n && QChar::isLowSurrogate(text[i + 1].unicode())) {
            bytes += 4;
            ++i;
        } else {
            bytes += 3;
        }
    }
    return bytes;
}

namespace {

// What one distinct text costs: the string, its characters, its hash and
// value, its entry in the table that shares it among the tokens that spell
// it, and the engine's shared value of an integer literal.
qint64 TextBytes(qsizetype characters) { return 80 + 2 * qint64(characters); }

// Whether a scanned token is kept: comments and white space are not.
bool Kept(quint8 kind) { return kind != tkComment && kind != tkSpace; }

} // namespace

void TScriptParser::ClearTokens() {
    std::vector<quint8>().swap(kinds_);
    std::vector<qint32>().swap(posAt_);
    std::vector<qint32>().swap(textAt_);
    texts_ = QVector<QString>();
    std::vector<TTextInfo>().swap(textInfo_);
    count_ = 0;
    held_.Note(0);
}

bool TScriptParser::SetText(const QString& text, Failure* failure) {
    ClearTokens();
    // A first pass counts the tokens (and finds a text that does not scan),
    // so that the arrays are charged to the account before they are
    // allocated and take exactly what they hold: arrays grown by doubling
    // would hold up to twice that, and three times while they move.
    qint64 count = 0;
    for (qint32 pos = 0;;) {
        const ScanResult r = ReadToken(text, pos);
        if (r.failure != sfNone) {
            if (failure) { failure->code = r.failure; failure->pos = pos; }
            return false;
        }
        if (Kept(r.kind)) ++count;
        if (r.kind == tkEnd) break;
        pos += r.length;
    }
    qint64 bytes = count * kTokenBytes;
    try {
        held_.Set(bytes);
        kinds_.reserve(size_t(count));
        posAt_.reserve(size_t(count));
        textAt_.reserve(size_t(count));
        // Equal identifiers and literals share one text (the name table of a
        // script repeats the same few names thousands of times).
        QHash<QString, qint32> shared;
        QString word; // the token's text, upper-cased for an identifier
        auto textIndex = [&]() {
            const auto it = shared.constFind(word);
            if (it != shared.constEnd()) return it.value();
            const qint32 i = qint32(texts_.size());
            bytes += TextBytes(word.size());
            // Charged as they come, so that a text of too many distinct
            // names stops before it fills the memory.
            held_.Set(bytes);
            texts_.append(word);
            textInfo_.push_back({});
            shared.insert(word, i);
            return i;
        };
        for (qint32 pos = 0;;) {
            const ScanResult r = ReadToken(text, pos);
            if (Kept(r.kind)) {
                quint8 kind = r.kind;
                qint32 t = -1;
                if (r.kind == tkIdent || (r.kind >= tkInteger && r.kind <= tkHex)) {
                    word.resize(r.length);
                    QChar* w = word.data();
                    const QChar* from = text.constData() + pos;
                    for (qint32 i = 0; i < r.length; ++i) {
                        const char16_t c = from[i].unicode();
                        w[i] = r.kind == tkIdent && c >= 'a' && c <= 'z' ? QChar(char16_t(c - 32)) : from[i];
                    }
                    if (r.kind == tkIdent) kind = FindReservedWord(word);
                    if (kind == r.kind) { // a reserved word keeps no text
                        const qint32 before = qint32(texts_.size());
                        t = textIndex();
                        if (t == before) {
                            // A new text: what it means, worked out once.
                            TTextInfo& info = textInfo_.back();
                            if (kind == tkIdent) info.hash = MakeHash(word);
                            else if (kind == tkInteger || kind == tkHex) info.valid = StrToInt32(word, &info.value);
                            else if (kind == tkChar) info.valid = StrToInt32(word.mid(1), &info.value);
                        }
                    }
                }
                kinds_.push_back(kind);
                posAt_.push_back(pos);
                textAt_.push_back(t);
            }
            if (r.kind == tkEnd) break;
            pos += r.length;
        }
        texts_.squeeze();
        textInfo_.shrink_to_fit();
    } catch (...) {
        ClearTokens();
        throw;
    }
    count_ = qint32(kinds_.size());
    index_ = 0;
    return true;
}

qint32 TScriptParser::CurrentPos() const {
    if (index_ >= 0 && index_ < count_) return posAt_[size_t(index_)];
    return count_ == 0 ? 0 : posAt_[size_t(count_) - 1];
}

qint32 TScriptParser::IndexOfPos(qint32 pos) const {
    const auto end = posAt_.begin() + count_;
    return qint32(std::upper_bound(posAt_.begin(), end, pos) - posAt_.begin()) - 1;
}

void TScriptParser::SetCurrentPos(qint32 pos) { index_ = IndexOfPos(pos); }

} // namespace tamsel::engine
