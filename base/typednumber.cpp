#include "base/typednumber.h"

namespace tamsel::base {

namespace {

constexpr int kGroupSize = 3;

bool IsBlankGroupSeparator(QChar c) { return c == u' ' || c == QChar(0x00A0) || c == QChar(0x202F); }

bool IsDigit(QChar c) { return c >= u'0' && c <= u'9'; }

} // namespace

TNumberSeparators TypedNumberSeparators(const QLocale& locale) {
    TNumberSeparators s;
    const QString group = locale.groupSeparator();
    if (group.size() == 1 && IsBlankGroupSeparator(group.front()))
        s.Group = QStringLiteral(" \u00A0\u202F");
    else if (group.size() == 1)
        s.Group = group;
    const QString point = locale.decimalPoint();
    s.Decimal = point.size() == 1 ? point : QStringLiteral(".");
    if (!s.Decimal.contains(u'.') && !s.Group.contains(u'.'))
        s.Decimal += u'.';
    return s;
}

std::optional<double> TTypedNumber::Value() const {
    if (State == TTypedState::Wrong)
        return std::nullopt;
    bool ok = false;
    const double value = Plain.toDouble(&ok);
    return ok ? std::optional<double>(value) : std::nullopt;
}

TTypedNumber ReadTypedNumber(const QString& t, const TNumberSeparators& separators, int maxDecimals) {
    TTypedNumber n;
    qsizetype i = 0;
    if (i < t.size() && t[i] == u'-') {
        n.Plain += u'-';
        ++i;
    }
    int integerDigits = 0;
    int groupDigits = -1; // digits since the last group separator; -1 before the first
    bool decimals = false;
    int decimalDigits = 0;
    QChar lastGroupSeparator;
    qsizetype lastGroupStart = -1; // where the digits after it begin in Plain
    for (; i < t.size(); ++i) {
        const QChar c = t[i];
        if (IsDigit(c)) {
            if (decimals) {
                if (maxDecimals >= 0 && decimalDigits == maxDecimals)
                    return n;
                ++decimalDigits;
            } else {
                if (groupDigits == kGroupSize)
                    return n;
                if (groupDigits >= 0)
                    ++groupDigits;
                ++integerDigits;
            }
            n.Plain += c;
        } else if (!decimals && separators.Group.contains(c)) {
            const bool groupStarts = groupDigits >= 0 ? groupDigits == kGroupSize
                                                      : integerDigits > 0 && integerDigits <= kGroupSize;
            if (!groupStarts)
                return n;
            groupDigits = 0;
            lastGroupSeparator = c;
            lastGroupStart = n.Plain.size();
        } else if (!decimals && maxDecimals != 0 && separators.Decimal.contains(c)) {
            if (groupDigits >= 0 && groupDigits != kGroupSize)
                return n;
            decimals = true;
            n.Plain += u'.';
        } else {
            return n;
        }
    }
    const bool groupShort = groupDigits >= 0 && groupDigits < kGroupSize;
    // A text left with a short last group after a comma or a point ("12,5"
    // where the comma groups, "1.5" where the point does) is not taken for
    // 125 or 15: people write decimals with either mark, so that mark is
    // read as the decimal separator. A short group after a blank stays a
    // group ("1 00" is 100).
    if (groupShort && groupDigits > 0 && (lastGroupSeparator == u',' || lastGroupSeparator == u'.') &&
        (maxDecimals < 0 || groupDigits <= maxDecimals))
        n.Plain.insert(lastGroupStart, u'.');
    n.State = groupShort || integerDigits + decimalDigits == 0 ? TTypedState::Unfinished : TTypedState::Number;
    return n;
}

QChar WrittenDecimalPoint(const TNumberSeparators& separators) {
    // The locale's own separator comes first: a number is shown as the user
    // writes it, and that form always reads back.
    return separators.Decimal.isEmpty() ? QChar(u'.') : separators.Decimal.front();
}

} // namespace tamsel::base
