/*
 * Provides the engine's text and number helpers and the TScriptList pointer list. Number texts are
 * read and written independently of the C library's locale. The integer reader takes a signed
 * decimal or a "$" hexadecimal form, and the real reader takes only ASCII digits, point, exponent
 * letter and signs. TScriptList keeps count_ used slots in items_, grows the array in steps of 32
 * and, through changed(), rebuilds it to a fitted size after a run of changes.
 */
#include "script/engine/script_utils.h"

#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <vector>

#include <locale.h>

namespace tamsel::engine {

quint32 MakeHash(const QString& name) { return MakeHash(name.constData(), name.size()); }

QString IntToText(qint32 value) { return QString::number(value); }

// Script texts of numbers never follow the C library's locale: a real is
// written with a point whatever LC_NUMERIC says (to_chars is locale-free).
QString FloatToText(long double value) {
    if (std::isnan(value)) return QStringLiteral("NAN");
    if (std::isinf(value)) return value < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");
    char buf[128];
    // Fixed notation with 12 decimals; to_chars fails with value_too_large when 128 bytes cannot
    // hold the digits, which sends large values to the bigger buffer.
    auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, 12);
    if (r.ec == std::errc())
        return QString::fromLatin1(buf, r.ptr - buf);
    // Up to 4,933 integer digits for the largest long double.
    std::vector<char> big(5000);
    r = std::to_chars(big.data(), big.data() + big.size(), value, std::chars_format::fixed, 12);
    return QString::fromLatin1(big.data(), r.ptr - big.data());
}

// A text of n characters or more comes back unchanged; the pad routines never cut.
QString PadL(const QString& s, qsizetype n) { return s.size() >= n ? s : QString(n - s.size(), QLatin1Char(' ')) + s; }
QString PadZ(const QString& s, qsizetype n) { return s.size() >= n ? s : QString(n - s.size(), QLatin1Char('0')) + s; }
QString PadR(const QString& s, qsizetype n) { return s.size() >= n ? s : s + QString(n - s.size(), QLatin1Char(' ')); }

bool StrToInt32(const QString& s, qint32* out) {
    qsizetype i = 0, n = s.size();
    if (n == 0) return false;
    if (s[0] == QLatin1Char('$')) {
        // One to eight hex digits, taken as 32 bits, so "$FFFFFFFF" gives -1.
        if (n == 1 || n > 9) return false;
        quint32 v = 0;
        for (i = 1; i < n; ++i) {
            int d = QChar(s[i]).isDigit() && s[i].unicode() < 128 ? s[i].unicode() - '0'
                    : (s[i].unicode() >= 'a' && s[i].unicode() <= 'f') ? s[i].unicode() - 'a' + 10
                    : (s[i].unicode() >= 'A' && s[i].unicode() <= 'F') ? s[i].unicode() - 'A' + 10 : -1;
            if (d < 0) return false;
            v = (v << 4) | quint32(d);
        }
        *out = qint32(v);
        return true;
    }
    bool neg = false;
    if (s[0] == QLatin1Char('-') || s[0] == QLatin1Char('+')) { neg = s[0] == QLatin1Char('-'); i = 1; }
    // A lone sign has no digits and fails.
    if (i >= n) return false;
    qint64 v = 0;
    for (; i < n; ++i) {
        ushort c = s[i].unicode();
        if (c < '0' || c > '9') return false;
        v = v * 10 + (c - '0');
        // The loop stops once the sum passes 2^31, so the 64-bit sum never overflows. 2^31 itself
        // passes here only to allow "-2147483648"; the range check below rejects it without a
        // minus sign.
        if (v > 2147483648LL) return false;
    }
    if (neg) v = -v;
    if (v > 2147483647LL || v < -2147483648LL) return false;
    *out = qint32(v);
    return true;
}

qint32 StrToIntOrDefault(const QString& s, qint32 def) {
    qint32 v;
    return StrToInt32(s, &v) ? v : def;
}
qint32 StrToIntOrMinus1(const QString& s) { return StrToIntOrDefault(s, -1); }

bool StrToReal(const QString& s, long double* out) {
    if (s.isEmpty()) return false;
    // Non-ASCII characters and spaces are refused before toLatin1, so no character is replaced in
    // the conversion and strtold_l cannot skip leading white space.
    for (QChar c : s)
        if (c.unicode() > 127 || c.isSpace()) return false;
    QByteArray b = s.toLatin1();
    // A script number: digits, one point, an exponent; never words such as
    // "inf" or "nan", hexadecimal floats or the locale's decimal comma.
    for (char c : b)
        if (!((c >= '0' && c <= '9') || c == '.' || c == 'e' || c == 'E' || c == '+' || c == '-')) return false;
    // strtold_l with the C locale: the point is the decimal separator
    // whatever LC_NUMERIC the program runs under.
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", locale_t(0));
    char* end = nullptr;
    const long double v = strtold_l(b.constData(), &end, cLocale);
    // The whole text must be used: "1e" stops after "1" and fails.
    if (end != b.constData() + b.size()) return false;
    *out = v;
    return true;
}

long double StrToRealOrMinus1(const QString& s) {
    long double v;
    return StrToReal(s, &v) ? v : -1.0L;
}

QString FastUpperCase(const QString& s) {
    QString r = s;
    QChar* p = r.data();
    for (qsizetype i = 0; i < r.size(); ++i)
        if (p[i].unicode() >= 'a' && p[i].unicode() <= 'z') p[i] = QChar(p[i].unicode() - 32);
    return r;
}

QString FastLowerCase(const QString& s) {
    QString r = s;
    QChar* p = r.data();
    for (qsizetype i = 0; i < r.size(); ++i)
        if (p[i].unicode() >= 'A' && p[i].unicode() <= 'Z') p[i] = QChar(p[i].unicode() + 32);
    return r;
}

QString FirstWord(const QString& s) {
    qsizetype i = s.indexOf(QLatin1Char(' '));
    return i < 0 ? s : s.left(i);
}

QString TrimLeadingSpaces(const QString& s) {
    qsizetype i = 0;
    while (i < s.size() && s[i] == QLatin1Char(' ')) ++i;
    return s.mid(i);
}

QString DropFirstWord(const QString& s) {
    qsizetype i = s.indexOf(QLatin1Char(' '));
    // The result is the text after the first space, with its leading spaces removed; a text with
    // no space has no second word, so the result is empty.
    return i < 0 ? QString() : TrimLeadingSpaces(s.mid(i + 1));
}

// ---- TScriptList

TScriptList::TScriptList() { items_.resize(16); }

void TScriptList::changed() {
    if (++changes_ > 128) Recreate();
}

void TScriptList::Add(void* p) {
    if (qint32(count_) >= capacity_) {
        capacity_ += 32;
        items_.resize(size_t(capacity_));
    }
    items_[count_++] = p;
    changed();
}

void TScriptList::AddBlock(void* const* p, int n) {
    if (n <= 0) return;
    if (qint64(count_) + n > capacity_) {
        // The block is rounded up to whole steps of 32: adding 40 pointers grows the capacity by
        // 64.
        capacity_ += (n + 31) / 32 * 32;
        items_.resize(size_t(capacity_));
    }
    for (int i = 0; i < n; ++i) items_[count_++] = p[i];
    changed();
}

void TScriptList::Delete(int index) {
    if (index < 0 || quint32(index) >= count_) return;
    // Entries after index move down one place, so later indexes shift and the cost grows with the
    // list's length.
    for (quint32 i = quint32(index); i + 1 < count_; ++i) items_[i] = items_[i + 1];
    --count_;
    changed();
}

void TScriptList::Remove(void* p) {
    // Only the first slot holding p is removed.
    for (quint32 i = 0; i < count_; ++i)
        if (items_[i] == p) { Delete(int(i)); return; }
}

void* TScriptList::GetItem(int index) const {
    return index >= 0 && quint32(index) < count_ ? items_[size_t(index)] : nullptr;
}

void TScriptList::SetItem(int index, void* p) {
    if (index >= 0 && quint32(index) < count_) items_[size_t(index)] = p;
}

void TScriptList::Clear() {
    count_ = 0;
    // Recreating after emptying shrinks the array back to 64 slots.
    Recreate();
}

void TScriptList::Recreate() {
    changes_ = 0;
    // The count is rounded up to a multiple of 32 with a floor of 64: 70 entries give 96 slots, 10
    // give 64. Slots past the count are left null.
    qint32 cap = qint32((count_ + 31) / 32 * 32);
    if (cap < 64) cap = 64;
    std::vector<void*> fresh(size_t(cap), nullptr);
    for (quint32 i = 0; i < count_; ++i) fresh[i] = items_[i];
    items_.swap(fresh);
    capacity_ = cap;
}

} // namespace tamsel::engine
