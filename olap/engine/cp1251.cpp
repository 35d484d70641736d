/*
 * Converts between Windows-1251 bytes and Qt strings. charOf maps a byte to one UTF-16 unit,
 * reverseTable inverts it for bytes 0x80 and up, and encodeWith walks a text through both, handing
 * each character without a byte to a policy callback. The three encoders differ only in that
 * policy. QuotedName, LinesToText and TextToLines build on these for messages and for string lists
 * stored in cube files.
 */
#include "olap/engine/cp1251.h"

#include "olap/engine/cubeerrors.h"

#include <QHash>
#include <QStringView>
#include <array>
#include <utility>

namespace tamsel::olap {

namespace {

// Characters of bytes 0x80..0xBF; 0xC0..0xFF are U+0410..U+044F.
constexpr std::array<char16_t, 64> kHigh = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021,  // 80
    0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F,  // 88
    0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90
    0x0098, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F,  // 98
    0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7,  // A0
    0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407,  // A8
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7,  // B0
    0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457,  // B8
};

// There are three ranges. ASCII passes through, 0xC0..0xFF are computed by offset (0xC5 gives
// 0x0410 + 5 = U+0415), and 0x80..0xBF index kHigh from 0, so 0x80 reads kHigh[0].
char16_t charOf(unsigned char b) {
    if (b < 0x80)
        return b;
    if (b >= 0xC0)
        return char16_t(0x0410 + (b - 0xC0));
    return kHigh[size_t(b - 0x80)];
}

const QHash<char16_t, char>& reverseTable() {
    // Built once, on the first call, from charOf itself, so the two directions stay inverse. ASCII
    // is left out because encodeWith handles it before any lookup.
    static const QHash<char16_t, char> table = [] {
        QHash<char16_t, char> t;
        for (int b = 0x80; b <= 0xFF; ++b)
            t.insert(charOf(static_cast<unsigned char>(b)), char(b));
        return t;
    }();
    return table;
}

// The code point at i (a surrogate pair counts as one) and the UTF-16
// units it takes; a lone surrogate is itself.
std::pair<char32_t, qsizetype> codePointAt(QStringView text, qsizetype i) {
    const QChar c = text[i];
    // Only a high surrogate followed by a low one joins. A low surrogate first, or a high one at
    // the end, is taken as a single unit.
    if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
        return {QChar::surrogateToUcs4(c, text[i + 1]), 2};
    return {c.unicode(), 1};
}

// The bytes of text; a character the code page lacks is handed to
// missing(bytes, code point, units), which appends what stands for it or
// throws.
template <class Missing>
QByteArray encodeWith(QStringView text, Missing missing) {
    const auto& reverse = reverseTable();
    QByteArray bytes;
    bytes.reserve(text.size());
    for (qsizetype i = 0; i < text.size();) {
        const char16_t c = text[i].unicode();
        if (c < 0x80) {
            bytes += char(c);
            ++i;
            continue;
        }
        // Anything the table lacks goes to missing with its whole code point, so a pair is
        // reported once and then skipped by its two units.
        const auto it = reverse.constFind(c);
        if (it != reverse.constEnd()) {
            bytes += it.value();
            ++i;
            continue;
        }
        const auto [codePoint, units] = codePointAt(text, i);
        missing(bytes, codePoint, units);
        i += units;
    }
    return bytes;
}

// The character for a message: itself and its number, or the number alone
// for half a surrogate pair, which shows as nothing.
QString characterName(char32_t codePoint) {
    // Hex with at least four digits, upper-cased: 0x44 gives "U+0044" and 0x1F680 gives "U+1F680".
    const QString number = QStringLiteral("U+%1").arg(uint(codePoint), 4, 16, QLatin1Char('0')).toUpper();
    if (QChar::isSurrogate(codePoint))
        return number;
    return QStringLiteral("«%1» (%2)").arg(QString::fromUcs4(&codePoint, 1), number);
}

}  // namespace

QString DecodeCp1251(const QByteArray& bytes) {
    // One character per byte, so the string has exactly bytes.size() units and the loop writes
    // every slot.
    QString text(bytes.size(), Qt::Uninitialized);
    QChar* out = text.data();
    for (qsizetype i = 0; i < bytes.size(); ++i)
        out[i] = QChar(charOf(static_cast<unsigned char>(bytes[i])));
    return text;
}

QByteArray EncodeCp1251(const QString& text) {
    // units is 2 for a surrogate pair, so a character outside the BMP becomes two question marks
    // and a lone surrogate one.
    return encodeWith(text, [](QByteArray& bytes, char32_t, qsizetype units) { bytes.append(units, '?'); });
}

QByteArray EncodeCp1251Html(const QString& text) {
    return encodeWith(text, [](QByteArray& bytes, char32_t codePoint, qsizetype) {
        // Half a surrogate pair is no character: the replacement character
        // stands for it.
        const char32_t shown = QChar::isSurrogate(codePoint) ? char32_t(0xFFFD) : codePoint;
        bytes += "&#" + QByteArray::number(quint32(shown)) + ';';
    });
}

QByteArray EncodeCp1251Exactly(const QString& text, const std::function<QString()>& what) {
    return encodeWith(text, [&what](QByteArray&, char32_t codePoint, qsizetype) {
        // Throws at the first missing character, so the caller never receives partial bytes.
        throw ECubeError(QStringLiteral("%1 нельзя сохранить в файле куба: в его кодовой странице Windows-1251 нет "
                                        "символа %2")
                             .arg(what(), characterName(codePoint)));
    });
}

QString QuotedName(const QString& name) {
    constexpr qsizetype kLongest = 100;
    // Length counts UTF-16 units, so a name of exactly 100 units is kept whole.
    if (name.size() <= kLongest)
        return QStringLiteral("«%1»").arg(name);
    qsizetype cut = kLongest;
    // Stepping back one unit keeps a surrogate pair whole, leaving 99 units before the ellipsis.
    if (name[cut - 1].isHighSurrogate())
        --cut;
    return QStringLiteral("«%1…»").arg(name.left(cut));
}

QByteArray LinesToText(const QStringList& lines, const std::function<QString(qsizetype line)>& what) {
    QByteArray text;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        QString line = lines[i];
        line.replace(QLatin1Char('\r'), QLatin1Char(' '));
        line.replace(QLatin1Char('\n'), QLatin1Char(' '));
        // The lambda captures the index, so a failure names this line's number.
        text += EncodeCp1251Exactly(line, [&what, i] { return what(i); });
        text += "\r\n";
    }
    return text;
}

// Each break ends a line even when the line is empty. For example, a CR LF CR LF b gives "a", ""
// and "b", and empty input gives an empty list.
QStringList TextToLines(const QByteArray& text) {
    QStringList lines;
    qsizetype start = 0;
    qsizetype i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (c != '\r' && c != '\n') {
            ++i;
            continue;
        }
        lines << DecodeCp1251(text.mid(start, i - start));
        ++i;
        // CR LF is one break, while LF CR counts as two and yields an empty line between.
        if (c == '\r' && i < text.size() && text[i] == '\n')
            ++i;
        start = i;
    }
    // A trailing break adds no empty last line, so a followed by CR LF gives just "a".
    if (start < text.size())
        lines << DecodeCp1251(text.mid(start));
    return lines;
}

}  // namespace tamsel::olap
