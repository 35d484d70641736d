/*
 * Implements the run-time library's text routines over QString, turning the script's 1-based
 * positions into QString's 0-based ones and checking or clipping them before touching the text. A
 * routine that can fail either returns an Outcome or returns the error code itself: kErrOutOfRange
 * for bad positions, kErrOutOfMemory for results past kMaxTextLength.
 */
#include "script/engine/rtl_strings.h"

#include <algorithm>

namespace tamsel::engine::rtl {

Outcome<QChar> strGet(const QString &s, qint64 i)
{
    // The check comes before the 0-based at(), so at() only sees 0..size-1; an empty text fails
    // for every i.
    if (i < 1 || i > s.size())
        return Outcome<QChar>::failure(kErrOutOfRange);
    return Outcome<QChar>::success(s.at(i - 1));
}

quint16 strSet(QString &s, QChar c, qint64 i)
{
    if (i < 1 || i > s.size())
        return kErrOutOfRange;
    s[i - 1] = c;
    return kErrNone;
}

QChar chr(quint8 b)
{
    // Byte b becomes the UTF-16 unit of the same value, so 0..255 map to U+0000..U+00FF.
    return QChar(char16_t(b));
}

QString upperCase(const QString &s)
{
    // Letter by letter with the letters' own (simple) upper case, so the
    // result keeps the text's length and every position in it: a letter
    // whose upper case is longer, such as "ß" or a ligature, stays as it is.
    QString out = s;
    char16_t *p = reinterpret_cast<char16_t *>(out.data());
    const qsizetype n = out.size();
    for (qsizetype i = 0; i < n; ++i) {
        // A valid pair is upper-cased as one code point and rewritten only when its upper case
        // also needs a pair. A pair whose upper case is a single unit stays, keeping the length,
        // and an unpaired surrogate is left untouched.
        if (QChar::isHighSurrogate(p[i]) && i + 1 < n && QChar::isLowSurrogate(p[i + 1])) {
            const char32_t upper = QChar::toUpper(QChar::surrogateToUcs4(p[i], p[i + 1]));
            if (QChar::requiresSurrogates(upper)) {
                p[i] = QChar::highSurrogate(upper);
                p[i + 1] = QChar::lowSurrogate(upper);
            }
            ++i;
        } else if (!QChar::isSurrogate(p[i])) {
            const char32_t upper = QChar::toUpper(char32_t(p[i]));
            if (!QChar::requiresSurrogates(upper))
                p[i] = char16_t(upper);
        }
    }
    return out;
}

QString copy(const QString &s, qint64 index, qint64 count)
{
    if (index < 1)
        index = 1;
    if (count <= 0 || index > s.size())
        return {};
    // Example: copy("abcdef", 5, 10) takes min(10, 6 - 5 + 1) = 2 characters from 0-based index 4,
    // giving "ef".
    return s.mid(index - 1, std::min<qint64>(count, s.size() - index + 1));
}

void deleteText(QString &s, qint64 index, qint64 count)
{
    if (index < 1 || index > s.size() || count <= 0)
        return;
    s.remove(index - 1, std::min<qint64>(count, s.size() - index + 1));
}

void insertText(const QString &what, QString &s, qint64 index)
{
    // An index of 0 or below clamps to 0 and prepends; for "abc" an index of 10 clamps to 3 and
    // appends.
    const qint64 at = std::clamp<qint64>(index - 1, 0, s.size());
    s.insert(at, what);
}

qint64 pos(const QString &needle, const QString &haystack)
{
    // QString finds an empty needle at 0, which the +1 would turn into 1; this check keeps the
    // answer at 0.
    if (needle.isEmpty())
        return 0;
    // indexOf answers -1 when there is no match, which the +1 turns into 0.
    return haystack.indexOf(needle) + 1;
}

QString trimSpaces(const QString &s)
{
    qsizetype first = 0;
    qsizetype last = s.size();
    while (first < last && s.at(first) == u' ')
        ++first;
    while (last > first && s.at(last - 1) == u' ')
        --last;
    return s.mid(first, last - first);
}

QString left(const QString &s, qint64 n)
{
    if (n <= 0)
        return {};
    return s.left(std::min<qint64>(n, s.size()));
}

Outcome<QString> replicate(const QString &s, qint64 count)
{
    if (s.isEmpty() || count <= 0)
        return Outcome<QString>::success({});
    if (count > kMaxTextLength)
        return Outcome<QString>::failure(kErrOutOfMemory);
    return Outcome<QString>::success(QString(count, s.at(0)));
}

quint16 setLength(QString &s, qint64 length)
{
    if (length > kMaxTextLength)
        return kErrOutOfMemory;
    s.resize(std::max<qint64>(length, 0), QChar(u'\0'));
    return kErrNone;
}

namespace {

// Fills s with fill on one side up to width characters (never cuts).
Outcome<QString> pad(const QString &s, qint64 width, QChar fill, bool before)
{
    // The width limit is checked first, so a width above kMaxTextLength fails even when s is
    // already that long.
    if (width > kMaxTextLength)
        return Outcome<QString>::failure(kErrOutOfMemory);
    if (width <= s.size())
        return Outcome<QString>::success(s);
    const QString filler(width - s.size(), fill);
    return Outcome<QString>::success(before ? filler + s : s + filler);
}

}  // namespace

Outcome<QString> padL(const QString &s, qint64 width)
{
    return pad(s, width, u' ', true);
}

Outcome<QString> padR(const QString &s, qint64 width)
{
    return pad(s, width, u' ', false);
}

Outcome<QString> padZ(const QString &s, qint64 width)
{
    return pad(s, width, u'0', true);
}

QString version()
{
    return QStringLiteral("2.75");
}

}  // namespace tamsel::engine::rtl
