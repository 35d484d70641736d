/*
 * Text and value helpers. Positions are 1-based on the outside and 0-based inside, and each
 * conversion adds or removes the one. Case-insensitive searches compare copies upper-cased one
 * character at a time, so an index found in the copy is also valid in the original. Variant
 * conversions fall back to 0 or the empty text instead of failing. A fixed table maps colour names
 * to packed colour values.
 */
#include "data/strutils.h"

#include "base/floattext.h"
#include "base/numbertext.h"

#include <QLocale>
#include <QRegularExpression>

#include <QSysInfo>
#include <QMetaType>
#include <cmath>
#include <limits>

namespace tamsel::data {

namespace {

// Upper case character by character, so that positions in the result match
// positions in the original (QString::toUpper may lengthen a text).
QString upperSameLength(const QString& s) {
    // Each QChar is upper-cased alone, so a character whose upper form would be two characters
    // keeps a single one and the length stays the same.
    QString out = s;
    for (QChar& c : out)
        c = c.toUpper();
    return out;
}

// Only ASCII letters and digits count; accented or Cyrillic letters do not, so ReplaceWholeWord
// does not treat them as continuing a word.
bool isLatinLetterOrDigit(QChar c) {
    ushort u = c.unicode();
    return (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9');
}

} // namespace

QString StrTran(const QString& S, const QString& Sub, const QString& SRep, bool CaseSensitive) {
    // Without this, indexOf of an empty Sub would match at from every time and the loop would
    // never advance.
    if (Sub.isEmpty())
        return S;
    const Qt::CaseSensitivity cs = CaseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive;
    QString out;
    qsizetype from = 0;
    for (;;) {
        // S is searched from the end of the previous match, never out; for example "aXb" with Sub
        // "X" and SRep "XX" gives "aXXb" and stops.
        qsizetype at = S.indexOf(Sub, from, cs);
        if (at < 0)
            break;
        out += QStringView(S).mid(from, at - from);
        out += SRep;
        from = at + Sub.size();
    }
    out += QStringView(S).mid(from);
    return out;
}

QString StrTranNoCase(const QString& S, const QString& Old, const QString& New) {
    if (Old == New)
        return S;
    QString s = S;
    // An empty Old never matches (PosNoCaseFrom returns 0), so S comes back unchanged.
    int i = PosNoCaseFrom(Old, s, 1);
    while (i > 0) {
        s.remove(i - 1, Old.size());
        s.insert(i - 1, New);
        // The search resumes just past the inserted New, so New is not searched again; for example
        // "ab" with Old "a" and New "aa" becomes "aab", and the next search starts at position 3
        // and finds nothing.
        i = PosNoCaseFrom(Old, s, i + int(New.size()));
    }
    return s;
}

QString ChrTran(const QString& Text, const QString& TableChars, const QString& TableReplace) {
    QString out = Text;
    for (QChar& c : out) {
        // When a character occurs more than once in TableChars, its first position decides the
        // replacement.
        qsizetype p = TableChars.indexOf(c);
        if (p >= 0 && p < TableReplace.size())
            c = TableReplace.at(p);
    }
    return out;
}

QString Left(const QString& S, int n) {
    // n == 0 gives the empty text through left(0).
    if (n < 0 || n >= S.size())
        return S;
    return S.left(n);
}

QString Right(const QString& S, int n) {
    if (n <= 0)
        return QString();
    if (n >= S.size())
        return S;
    return S.right(n);
}

QString SubStr(const QString& S, int index, int count) {
    if (count <= 0)
        return QString();
    // An index below 1 is read as 1 and count is not shortened, so SubStr("abcdef", 0, 3) is
    // "abc"; mid clips at the end, so SubStr("abc", 2, 10) is "bc".
    qsizetype start = index < 1 ? 0 : index - 1;
    if (start >= S.size())
        return QString();
    return S.mid(start, count);
}

int Len(const QString& S) { return int(S.size()); }

QString Upper(const QString& S) { return upperSameLength(S); }

QString LTrim(const QString& S) {
    qsizetype i = 0;
    // Every code unit up to and including the space counts as blank; other Unicode spaces stay.
    while (i < S.size() && S.at(i).unicode() <= ' ')
        ++i;
    return S.mid(i);
}

QString Replicate(const QString& S, int n) { return n <= 0 ? QString() : S.repeated(n); }

QString Spaces(int n) { return Replicate(QStringLiteral(" "), n); }

int PosNoCase(const QString& Sub, const QString& S) { return PosNoCaseFrom(Sub, S, 1); }

int PosNoCaseFrom(const QString& Sub, const QString& S, int From) {
    // A From beyond the length gives 0 and a From below 1 counts as 1; for example
    // PosNoCaseFrom("b", "ABAB", 3) searches from index 2, finds "B" at 3 and returns 4.
    if (Sub.isEmpty() || From > S.size())
        return 0;
    qsizetype start = From < 1 ? 0 : From - 1;
    qsizetype at = upperSameLength(S).indexOf(upperSameLength(Sub), start);
    return at < 0 ? 0 : int(at + 1);
}

QString ReplaceWholeWord(const QString& Text, const QString& Word, const QString& NewText) {
    if (Word.isEmpty())
        return Text;
    const QString w = upperSameLength(Word);
    QString u = upperSameLength(Text);
    QString rest = Text;
    QString out;
    // u (the upper-cased copy) and rest (the original) are cut by the same amount each round, so p
    // points at the same place in both. Only the character after a match is checked. For example,
    // "#ab + #abc" with Word "#ab" and NewText "1" gives "1 + #ABc".
    while (!u.isEmpty()) {
        qsizetype p = u.indexOf(w);
        if (p < 0) {
            out += rest;
            break;
        }
        qsizetype after = p + w.size();
        bool partOfWord = after < u.size() && isLatinLetterOrDigit(u.at(after));
        out += rest.left(p);
        out += partOfWord ? w : NewText;
        u.remove(0, after);
        rest.remove(0, after);
    }
    return out;
}

bool IsSqlIdentifier(const QString& name, bool qualified) {
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    // The pattern is anchored at both ends and allows at most one dot.
    static const QRegularExpression dotted(QStringLiteral("^([A-Za-z_][A-Za-z0-9_]*\\.)?[A-Za-z_][A-Za-z0-9_]*$"));
    return (qualified ? dotted : plain).match(name).hasMatch();
}

void ReplaceMacroText(QString& Text, const QString& Name, const QString& Value) {
    Text = ReplaceWholeWord(Text, QLatin1Char('#') + Name, Value);
}

double RoundV(double value, int digits) {
    // The scale and the product are held in floating point, so no digit count
    // overflows an integer; nearbyint rounds halves to even.
    double scale = std::nearbyint(std::pow(10.0, digits));
    // A negative digits makes pow a fraction that nearbyint rounds to 0, and scale 1 then rounds
    // to an integer.
    if (scale == 0.0)
        scale = 1.0;
    double scaled = value * scale;
    // Beyond this the product has no fraction left, so the value comes back unchanged, and so do
    // infinity and NaN.
    if (!std::isfinite(scaled) || std::fabs(scaled) >= 9007199254740992.0) // 2^53: no fraction left
        return value;
    // A value that rounds to zero gives zero itself, never a "-0" that would
    // print with a sign.
    return std::nearbyint(scaled) / scale + 0.0;
}

QString NameValuePart(const QString& text, bool which) {
    // Only the first "=" splits, so "a=b=c" has the value "b=c"; a text without "=" is all name
    // with an empty value.
    qsizetype eq = text.indexOf(QLatin1Char('='));
    if (eq < 0)
        return which ? QString() : text;
    return which ? text.mid(eq + 1) : text.left(eq);
}

QString DefaultIfBlank(const QString& text, const QString& def) {
    // A text that is not blank comes back untrimmed.
    return text.trimmed().isEmpty() ? def : text;
}

int TextToIntDef(const QString& text, int def) {
    QString t = text.trimmed();
    bool ok = false;
    int v;
    // "$1F" reads as 31 and "-$10" as -16; any text that does not parse, or is out of int range,
    // gives def.
    if (t.startsWith(QLatin1Char('$')))
        v = t.mid(1).toInt(&ok, 16);
    else if (t.startsWith(QLatin1String("-$")))
        v = -t.mid(2).toInt(&ok, 16);
    else
        v = t.toInt(&ok, 10);
    return ok ? v : def;
}

QString BoolToText(bool b) { return b ? QStringLiteral("True") : QStringLiteral("False"); }

bool TextToBoolDef(const QString& text, bool def) {
    QString t = text.trimmed().toUpper();
    if (t == QLatin1String("TRUE"))
        return true;
    if (t == QLatin1String("FALSE"))
        return false;
    return def;
}

// Only 1 maps to true; 2 and -1 both map to false.
bool IntToBool(int i) { return i == 1; }
bool IntAsBool(int i) { return i == 1; }
int BoolToInt(bool b) { return b ? 1 : 0; }
int BoolAsInt(bool b) { return b ? 1 : 0; }

namespace {

// A double to int with halves to even; false when it does not fit.
bool doubleToInt(double d, int& out) {
    if (!std::isfinite(d))
        return false;
    double r = std::nearbyint(d);
    // The rounded value is checked against the int range; this also rejects values that would
    // overflow in the cast.
    if (r < double(std::numeric_limits<int>::min()) || r > double(std::numeric_limits<int>::max()))
        return false;
    out = int(r);
    return true;
}

} // namespace

int VToInt(const QVariant& v) {
    if (!v.isValid() || v.isNull())
        return 0;
    int out = 0;
    switch (v.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
        // 2.5 becomes 2 and 3.5 becomes 4; a value outside the int range gives 0.
        return doubleToInt(v.toDouble(), out) ? out : 0;
    case QMetaType::Bool:
        return v.toBool() ? 1 : 0;
    case QMetaType::QString:
    case QMetaType::QByteArray: {
        QString t = v.toString().trimmed();
        bool ok = false;
        int i = t.toInt(&ok);
        if (ok)
            return i;
        // A real's text reads as StrToFloat reads it (base/numbertext.h).
        const std::optional<double> d = base::ReadNumber(t);
        // A text that is neither an integer nor a number that fits gives 0.
        return d && doubleToInt(*d, out) ? out : 0;
    }
    default: {
        bool ok = false;
        qlonglong l = v.toLongLong(&ok);
        // A 64-bit value outside the int range goes on to the double path, which rejects it too,
        // so it gives 0.
        if (ok && l >= std::numeric_limits<int>::min() && l <= std::numeric_limits<int>::max())
            return int(l);
        double d = v.toDouble(&ok);
        return ok && doubleToInt(d, out) ? out : 0;
    }
    }
}

QString VToStr(const QVariant& v) {
    if (!v.isValid() || v.isNull())
        return QString();
    // A real is written as the user sees numbers: general format, 15
    // significant digits, the system's decimal separator ("0.3" for
    // 0.1 + 0.2, "1E20"); every reader of number texts reads it back.
    if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float)
        return base::FormatFloat(v.toDouble(), base::ffGeneral, 15, 0);
    return v.toString();
}

QString VToIntStr(const QVariant& v) { return QString::number(VToInt(v)); }

TColor ColorByName(const QString& name) {
    struct Entry {
        const char* name;
        TColor value;
    };
    static const Entry table[] = {
        {"WHITE", 0xFFFFFF}, {"BLACK", 0x000000},  {"BLUE", 0xFF0000},   {"GREEN", 0x008000},
        {"YELLOW", 0x00FFFF}, {"RED", 0x0000FF},   {"AQUA", 0xFFFF00},   {"DKGRAY", 0x808080},
        {"FUCHSIA", 0xFF00FF}, {"LIME", 0x00FF00}, {"LTGRAY", 0xC0C0C0}, {"MAROON", 0x000080},
        {"NAVY", 0x800000},  {"OLIVE", 0x008080},  {"PURPLE", 0x800080}, {"SILVER", 0xC0C0C0},
        {"TEAL", 0x808000},  {"GRAY", 0x808080},
    };
    const QString key = name.trimmed().toUpper();
    // A linear search over the fixed table.
    for (const Entry& e : table)
        if (key == QLatin1String(e.name))
            return e.value;
    return 0xFFFFFF;
}

// The low byte goes to red, the next to green, the third to blue; the top byte is ignored.
QColor ColorFromTColor(TColor c) { return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF)); }

QString ReadComputerName() {
    QString name = QSysInfo::machineHostName().trimmed();
    // A name of only blanks also gives the marker text.
    return name.isEmpty() ? QStringLiteral("!!!NOT FOUND!!!") : name;
}

} // namespace tamsel::data
