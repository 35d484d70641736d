// Field types: names, storage types and the conversions between values.
#include "platform/dataset/fieldtypes.h"

#include "base/conversionmessages.h"
#include "base/datetext.h"
#include "base/numbertext.h"
#include "platform/dataset/datetimevalues.h"

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QStringDecoder>
#include <QTime>
#include <cmath>

namespace tamsel::dataset {

DatasetError::DatasetError(const QString& message) : std::runtime_error(message.toStdString()) {}

// FieldTypeName looks names up by type number, so the position of each name in this list is what
// ties a number to its name.
const QStringList& FieldTypeNames() {
    static const QStringList names = {
        "Unknown", "String", "Smallint", "Integer", "Word", "Boolean", "Float", "Currency", "BCD",
        "Date", "Time", "DateTime", "Bytes", "VarBytes", "AutoInc", "Blob", "Memo", "Graphic",
        "FmtMemo", "ParadoxOle", "DBaseOle", "TypedBinary", "Cursor", "FixedChar", "WideString",
        "Largeint", "ADT", "Array", "Reference", "DataSet", "OraBlob", "OraClob", "Variant",
        "Interface", "IDispatch", "Guid", "TimeStamp", "FMTBcd"};
    return names;
}

bool IsValidFieldType(int type) { return type >= 0 && type < kFieldTypeCount; }

// Type 0 and any number outside the list read as "Unknown" as well.
QString FieldTypeName(int type) {
    return type >= 1 && type < kFieldTypeCount ? FieldTypeNames().at(type) : QStringLiteral("Unknown");
}

bool IsStringType(int type) {
    switch (type) {
    case ftString: case ftFixedChar: case ftWideString: case ftMemo: case ftFmtMemo: case ftGuid:
        return true;
    default:
        return false;
    }
}

static bool isByteType(int type) {
    switch (type) {
    case ftBytes: case ftVarBytes: case ftBlob: case ftGraphic: case ftParadoxOle: case ftDBaseOle:
    case ftTypedBinary: case ftOraBlob: case ftOraClob:
        return true;
    default:
        return false;
    }
}

// Memo and FmtMemo count as blobs for size purposes although their values are stored as text
// (IsStringType).
bool IsBlobType(int type) { return isByteType(type) || type == ftMemo || type == ftFmtMemo; }

bool IsNumericType(int type) {
    switch (type) {
    case ftSmallint: case ftInteger: case ftWord: case ftAutoInc: case ftLargeint: case ftFloat:
    case ftCurrency: case ftBCD: case ftFMTBcd:
        return true;
    default:
        return false;
    }
}

// Types in one group share a storage type, which setDataType and CoerceToFieldType rely on; a type
// with no case here (Variant, ADT, Cursor and the like) gets an invalid QMetaType, and
// CoerceToFieldType then leaves the value untouched.
QMetaType FieldStorageType(int type) {
    if (IsStringType(type)) return QMetaType::fromType<QString>();
    if (isByteType(type)) return QMetaType::fromType<QByteArray>();
    switch (type) {
    case ftSmallint: case ftInteger: case ftWord: case ftAutoInc: return QMetaType::fromType<int>();
    case ftLargeint: return QMetaType::fromType<qlonglong>();
    case ftBoolean: return QMetaType::fromType<bool>();
    case ftFloat: case ftCurrency: case ftBCD: case ftFMTBcd: return QMetaType::fromType<double>();
    case ftDate: return QMetaType::fromType<QDate>();
    case ftTime: return QMetaType::fromType<QTime>();
    case ftDateTime: case ftTimeStamp: return QMetaType::fromType<QDateTime>();
    default: return QMetaType();
    }
}

// Null gives ftUnknown; a value type not listed, QMetaType::Char among them, gives ftVariant
// rather than failing.
TFieldDataType FieldTypeOfValue(const QVariant& v) {
    if (IsNullValue(v)) return ftUnknown;
    switch (v.metaType().id()) {
    case QMetaType::QString: case QMetaType::QChar: return ftString;
    case QMetaType::Short: case QMetaType::UShort: case QMetaType::SChar: case QMetaType::UChar:
        return ftSmallint;
    case QMetaType::Int: case QMetaType::UInt: return ftInteger;
    case QMetaType::Long: case QMetaType::ULong: case QMetaType::LongLong: case QMetaType::ULongLong:
        return ftLargeint;
    case QMetaType::Bool: return ftBoolean;
    case QMetaType::Double: case QMetaType::Float: return ftFloat;
    case QMetaType::QDate: return ftDate;
    case QMetaType::QTime: return ftTime;
    case QMetaType::QDateTime: return ftDateTime;
    case QMetaType::QByteArray: return ftBlob;
    default: return ftVariant;
    }
}

// Rounds to four decimal places with std::round, half away from zero: 12.34567 -> 123456.7 ->
// 123457 -> 12.3457. Infinities and NaN come back unchanged.
double RoundCurrency(double value) {
    if (!std::isfinite(value)) return value;
    return std::round(value * 10000.0) / 10000.0;
}

namespace {

// The significant digits of a decimal number and the power of ten of the
// last one ("-0012.50" -> "125", -1); false for a text that is none.
bool decimalDigits(QStringView text, QString* digits, qint64* exponent, bool* negative) {
    QStringView s = text.trimmed();
    qsizetype i = 0;
    *negative = false;
    // A sign is only read at the very start; a second sign later ends the digit scan and fails at
    // the end check.
    if (i < s.size() && (s[i] == QLatin1Char('+') || s[i] == QLatin1Char('-'))) *negative = s[i++] == QLatin1Char('-');
    QString all;
    qint64 pointShift = 0;
    bool point = false, any = false;
    for (; i < s.size(); ++i) {
        const QChar c = s[i];
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) {
            all += c;
            any = true;
            // pointShift counts the digits after the point, so each of them lowers the power of
            // ten by one.
            if (point) --pointShift;
        } else if (c == QLatin1Char('.') && !point) {
            point = true;
        } else {
            // A second point or any other character ends the mantissa; what follows must be an
            // exponent or nothing.
            break;
        }
    }
    // At least one digit is needed: "." or "+" alone is no number, while "5." and ".5" are.
    if (!any) return false;
    qint64 exp = 0;
    if (i < s.size() && (s[i] == QLatin1Char('e') || s[i] == QLatin1Char('E'))) {
        ++i;
        bool minus = false;
        if (i < s.size() && (s[i] == QLatin1Char('+') || s[i] == QLatin1Char('-'))) minus = s[i++] == QLatin1Char('-');
        bool expDigits = false;
        for (; i < s.size() && s[i] >= QLatin1Char('0') && s[i] <= QLatin1Char('9'); ++i) {
            // The exponent stops growing at 100000, so a huge exponent text cannot overflow; its
            // exact size no longer matters beyond that.
            if (exp < 100000) exp = exp * 10 + (s[i].unicode() - '0');
            expDigits = true;
        }
        if (!expDigits) return false;
        if (minus) exp = -exp;
    }
    // Trailing text of any kind, such as "12abc" or "1e5x", makes the whole text no number.
    if (i != s.size()) return false;
    qsizetype first = 0;
    while (first < all.size() && all[first] == QLatin1Char('0')) ++first;
    qsizetype last = all.size();
    qint64 trailing = 0;
    while (last > first && all[last - 1] == QLatin1Char('0')) --last, ++trailing;
    *digits = all.mid(first, last - first);
    *exponent = digits->isEmpty() ? 0 : pointShift + exp + trailing;
    // Zero has no sign, so "-0.00" and "0" give the same result.
    if (digits->isEmpty()) *negative = false;
    return true;
}

}  // namespace

bool IsDecimalText(QStringView text) {
    QString digits;
    qint64 exponent = 0;
    bool negative = false;
    return decimalDigits(text, &digits, &exponent, &negative);
}

// Compares the text's digits with those of the shortest text that reads back as the same double.
// "0.1" parses to a double whose shortest text is "0.1", so true; "0.10000000000000000001" parses
// to the same double, its digits differ, so false.
bool DoubleHoldsDecimal(QStringView text) {
    QString digits, shortestDigits;
    qint64 exponent = 0, shortestExponent = 0;
    bool negative = false, shortestNegative = false;
    if (!decimalDigits(text, &digits, &exponent, &negative)) return false;
    bool ok = false;
    const double d = text.trimmed().toString().toDouble(&ok);
    // An overflowing text such as "1e400" parses to an infinity and counts as not held.
    if (!ok || !std::isfinite(d)) return false;
    const QString shortest = QString::number(d, 'g', QLocale::FloatingPointShortest);
    return decimalDigits(shortest, &shortestDigits, &shortestExponent, &shortestNegative) &&
           digits == shortestDigits && exponent == shortestExponent && negative == shortestNegative;
}

// Every integer within plus or minus 2^53 is exact in a double. Beyond that the value must survive
// the round trip: 2^53+1 becomes 2^53 and fails, 2^62 passes. The check against 2^63 keeps
// qlonglong(d) in range, since values near the top of qlonglong round up to 2^63.
bool DoubleHoldsInteger(qlonglong n) {
    constexpr qlonglong exactLimit = qlonglong(1) << 53;
    if (n >= -exactLimit && n <= exactLimit) return true;
    const double d = double(n);
    return d < 9223372036854775808.0 && qlonglong(d) == n;
}

// True only for a text holding a decimal number that a double would change, the case in which a
// numeric field keeps the text.
bool IsInexactDecimal(const QVariant& v) {
    return !IsNullValue(v) && v.typeId() == QMetaType::QString && IsDecimalText(v.toString()) &&
           !DoubleHoldsDecimal(v.toString());
}

static bool isIntegerMeta(int id) {
    switch (id) {
    case QMetaType::Int: case QMetaType::UInt: case QMetaType::Short: case QMetaType::UShort:
    case QMetaType::Long: case QMetaType::ULong: case QMetaType::LongLong: case QMetaType::ULongLong:
    case QMetaType::SChar: case QMetaType::UChar: case QMetaType::Char:
        return true;
    default:
        return false;
    }
}

static bool isRealMeta(int id) { return id == QMetaType::Double || id == QMetaType::Float; }

// Values in messages are cut at 60 characters so that a long text or blob does not flood the
// error.
static QString shown(const QVariant& v) {
    QString t = v.toString();
    if (t.size() > 60) t = t.left(60) + "...";
    return t;
}

static DatasetError badValue(const QVariant& v, base::TValueKind kind) {
    return DatasetError(base::NotAValueMessage(shown(v), kind));
}

// A time of day as a date-time text gives it, or an invalid time.
static QTime parseTime(const QString& text) {
    // The formats are tried in order, longest first, and the first valid time wins.
    static const char* const formats[] = {"HH:mm:ss.zzz", "HH:mm:ss", "H:mm:ss", "HH:mm", "H:mm"};
    for (const char* f : formats) {
        const QTime t = QTime::fromString(text, QLatin1String(f));
        if (t.isValid()) return t;
    }
    return {};
}

// Text to date, time and date-time: ISO 8601 texts (every fraction digit
// read, finer ones than milliseconds cut), and a date as the program reads
// date texts (base/datetext.h: the program's date format, or day.month.year
// with points), optionally followed by a blank and a time. Dates and times
// are read apart, so that a reading of the local clock that the machine's
// zone skips is read as it is (datetimevalues.h).
static QDateTime parseDateTime(const QString& text) {
    // ISO texts are tried first. Otherwise the part before the first blank is the date and the
    // rest the time; a text without a blank that is no date is tried as a time of day alone,
    // placed on 30.12.1899, the script's day 0.
    const QString s = text.trimmed();
    TIsoDateTime iso;
    if (ParseIsoDateTime(s, &iso)) return iso.value();
    const qsizetype space = s.indexOf(QLatin1Char(' '));
    const QString dayText = space < 0 ? s : s.left(space);
    std::optional<QDate> day = base::ReadDate(dayText);
    if (!day) {
        // A yyyy-MM-dd date is still read here when the ISO reader rejected the text as a whole
        // because of its time part.
        const QDate isoDay = QDate::fromString(dayText, QStringLiteral("yyyy-MM-dd"));
        if (isoDay.isValid()) day = isoDay;
    }
    if (day) {
        const QTime t = space < 0 ? QTime(0, 0) : parseTime(s.mid(space + 1).trimmed());
        // A valid date with an unreadable time makes the whole text invalid, not midnight.
        return t.isValid() ? LocalClock(*day, t) : QDateTime();
    }
    const QTime t = space < 0 ? parseTime(s) : QTime();
    return t.isValid() ? LocalClock(QDate(1899, 12, 30), t) : QDateTime();
}

// Latin-1 when every character fits in one byte, so character c becomes byte c; a single wider
// character switches the whole text to UTF-8.
QByteArray TextToBytes(const QString& text) {
    for (QChar c : text)
        if (c.unicode() > 0xff) return text.toUtf8();
    return text.toLatin1();
}

// UTF-8 is used only when the bytes decode without error and give a character above U+00FF;
// otherwise they are read as Latin-1. Bytes C3 A9 decode to "é" (U+00E9), so they read as the two
// Latin-1 characters "Ã©" instead, which TextToBytes turns back into C3 A9.
QString BytesToText(const QByteArray& bytes) {
    bool multiByte = false;
    for (char ch : bytes)
        if (uchar(ch) >= 0x80) {
            multiByte = true;
            break;
        }
    if (multiByte) {
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        QString text = utf8.decode(bytes);
        if (!utf8.hasError()) {
            for (QChar c : text)
                if (c.unicode() > 0xff) return text;
        }
    }
    return QString::fromLatin1(bytes);
}

QString VariantToText(const QVariant& v) {
    if (IsNullValue(v)) return QString();
    switch (v.metaType().id()) {
    case QMetaType::QString: return v.toString();
    case QMetaType::Bool: return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QMetaType::Double: case QMetaType::Float: {
        double d = v.toDouble();
        // Whole numbers below 1e15 print without a fraction or exponent (3.0 -> "3"); any other
        // number prints with 15 significant digits.
        if (d == std::floor(d) && std::fabs(d) < 1e15) return QString::number(qlonglong(d));
        return QString::number(d, 'g', 15);
    }
    case QMetaType::QDate: return v.toDate().toString(QStringLiteral("dd.MM.yyyy"));
    case QMetaType::QTime: return v.toTime().toString(QStringLiteral("HH:mm:ss"));
    case QMetaType::QDateTime: {
        // The reading's own date and time (see datetimevalues.h).
        const QDateTime dt = ClockReadingOf(v.toDateTime());
        const QString day = dt.date().toString(QStringLiteral("dd.MM.yyyy"));
        // Midnight prints as the date alone, so a date-time made from a date reads back as that
        // date.
        if (dt.time() == QTime(0, 0)) return day;
        return day + QLatin1Char(' ') + dt.time().toString(QStringLiteral("HH:mm:ss"));
    }
    case QMetaType::QByteArray: return BytesToText(v.toByteArray());
    default: return v.toString();
    }
}

qlonglong VariantToInteger(const QVariant& v) {
    if (IsNullValue(v)) return 0;
    const int id = v.metaType().id();
    if (isIntegerMeta(id)) return v.toLongLong();
    if (id == QMetaType::Bool) return v.toBool() ? 1 : 0;
    if (isRealMeta(id)) {
        double d = v.toDouble();
        // Reals are rounded half away from zero by llround (2.5 -> 3); the 9.2e18 bound keeps the
        // result inside qlonglong.
        if (!std::isfinite(d) || std::fabs(d) > 9.2e18) throw badValue(v, base::TValueKind::Integer);
        return qlonglong(std::llround(d));
    }
    if (id == QMetaType::QString || id == QMetaType::QByteArray) {
        bool ok = false;
        // Texts must be a whole integer after trimming; "1.5" or "12 kg" raise DatasetError.
        qlonglong n = v.toString().trimmed().toLongLong(&ok);
        if (!ok) throw badValue(v, base::TValueKind::Integer);
        return n;
    }
    bool ok = false;
    qlonglong n = v.toLongLong(&ok);
    if (!ok) throw badValue(v, base::TValueKind::Integer);
    return n;
}

double VariantToFloat(const QVariant& v) {
    if (IsNullValue(v)) return 0.0;
    const int id = v.metaType().id();
    if (isRealMeta(id) || isIntegerMeta(id)) return v.toDouble();
    if (id == QMetaType::Bool) return v.toBool() ? 1.0 : 0.0;
    if (id == QMetaType::QString || id == QMetaType::QByteArray) {
        // The program's one reading of number texts (base/numbertext.h):
        // the system's decimal separator, or a point that cannot be taken
        // for a group separator.
        const std::optional<double> d = base::ReadNumber(v.toString());
        if (!d) throw DatasetError(base::NotANumberMessage(shown(v)));
        return *d;
    }
    // A date, time or date-time gives its script number, the days since 30.12.1899: 31.12.1899 at
    // noon gives 1.5.
    if (id == QMetaType::QDateTime || id == QMetaType::QDate || id == QMetaType::QTime)
        return ScriptDays(VariantToDateTime(v));
    bool ok = false;
    double d = v.toDouble(&ok);
    if (!ok) throw badValue(v, base::TValueKind::Float);
    return d;
}

// Null gives an invalid QDateTime; a date becomes its midnight, a time of day that time on
// 30.12.1899, a number the date-time DateTimeOfScriptDays gives, and a text what parseDateTime
// reads. Anything else, or a text or number with no date-time, raises DatasetError.
QDateTime VariantToDateTime(const QVariant& v) {
    if (IsNullValue(v)) return QDateTime();
    switch (v.metaType().id()) {
    case QMetaType::QDateTime: {
        // A local QDateTime Qt could not place (in the hour summer time
        // skips) keeps its date and time as the clock's reading.
        const QDateTime dt = v.toDateTime();
        return dt.isValid() ? dt : LocalClock(dt.date(), dt.time());
    }
    case QMetaType::QDate: return LocalClock(v.toDate(), QTime(0, 0));
    case QMetaType::QTime: return LocalClock(QDate(1899, 12, 30), v.toTime());
    case QMetaType::QString: case QMetaType::QByteArray: {
        QDateTime dt = parseDateTime(v.toString());
        if (!dt.isValid()) throw badValue(v, base::TValueKind::DateTime);
        return dt;
    }
    default:
        break;
    }
    const int id = v.metaType().id();
    if (isRealMeta(id) || isIntegerMeta(id)) {
        // A script's number: its reading, or the instant it carries.
        const QDateTime dt = DateTimeOfScriptDays(v.toDouble());
        if (!dt.isValid()) throw badValue(v, base::TValueKind::DateTime);
        return dt;
    }
    throw badValue(v, base::TValueKind::DateTime);
}

bool VariantToBoolean(const QVariant& v) {
    if (IsNullValue(v)) return false;
    const int id = v.metaType().id();
    if (id == QMetaType::Bool) return v.toBool();
    if (isIntegerMeta(id)) return v.toLongLong() != 0;
    if (isRealMeta(id)) return v.toDouble() != 0.0;
    if (id == QMetaType::QString) {
        const QString s = v.toString().trimmed();
        // Only "true" and "false" (case ignored) and "1" and "0" are read; "yes" or a QByteArray
        // raises DatasetError.
        if (s.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 || s == QLatin1String("1")) return true;
        if (s.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0 || s == QLatin1String("0")) return false;
    }
    throw badValue(v, base::TValueKind::Boolean);
}

QByteArray VariantToBytes(const QVariant& v) {
    if (IsNullValue(v)) return QByteArray();
    if (v.metaType().id() == QMetaType::QByteArray) return v.toByteArray();
    // Text maps character c to byte c, so binary text round-trips.
    return TextToBytes(VariantToText(v));
}

static bool isDateWithoutValue(const QVariant& v) {
    return v.metaType().id() == QMetaType::QString && IsDateWithoutValue(v.toString());
}

// A text of a number written with the system's decimal separator, with a
// point in its place (the separator only where it is no point and the text
// has no point).
static QVariant withDecimalPoint(const QVariant& v) {
    if (v.metaType().id() != QMetaType::QString) return v;
    const QString separator = base::DecimalSeparator();
    const QString text = v.toString();
    if (separator == QLatin1String(".") || text.contains(QLatin1Char('.')) || text.count(separator) != 1) return v;
    return QString(text).replace(separator, QLatin1String("."));
}

// Null values, typed ones included, become an invalid QVariant. A value already of the storage
// type is kept, except that Currency is rounded again and an invalid QDateTime is read again. A
// failed conversion raises DatasetError and leaves v unchanged.
void CoerceToFieldType(QVariant& v, int type) {
    if (IsNullValue(v)) {
        if (v.isValid()) v = QVariant();
        return;
    }
    const QMetaType target = FieldStorageType(type);
    if (!target.isValid()) return;
    if (v.metaType() == target) {
        if (type == ftCurrency) v = RoundCurrency(v.toDouble());
        if (target.id() == QMetaType::QDateTime && !v.toDateTime().isValid()) v = VariantToDateTime(v);
        return;
    }
    switch (target.id()) {
    case QMetaType::QString:
        v = VariantToText(v);
        return;
    case QMetaType::Int: {
        const qlonglong n = VariantToInteger(v);
        // Values outside int raise DatasetError rather than being cut: 3000000000 for an Integer
        // field fails.
        if (n < INT_MIN || n > INT_MAX) throw badValue(v, base::TValueKind::Integer);
        v = int(n);
        return;
    }
    case QMetaType::LongLong: v = VariantToInteger(v); return;
    case QMetaType::Bool: v = VariantToBoolean(v); return;
    case QMetaType::Double: {
        // A numeric field keeps a number a double would round as it is
        // (a text written with the system's decimal separator as its text
        // with a point, as a numeric's text is).
        if (type == ftBCD || type == ftFMTBcd) {
            // For BCD and FMTBcd, "12345678901234567890.5" stays a text and 9007199254740993
            // (2^53+1) stays a qlonglong, since a double would change both. ULongLong values take
            // the double path.
            const QVariant decimal = withDecimalPoint(v);
            if (IsInexactDecimal(decimal)) {
                v = decimal.toString().trimmed();
                return;
            }
            if (isIntegerMeta(v.metaType().id()) && v.metaType().id() != QMetaType::ULongLong &&
                !DoubleHoldsInteger(v.toLongLong())) {
                v = v.toLongLong();
                return;
            }
        }
        const double d = VariantToFloat(v);
        v = type == ftCurrency ? RoundCurrency(d) : d;
        return;
    }
    case QMetaType::QDate:
        // A date the server wrote without a value ("0044-03-15 BC", "infinity") stays its trimmed
        // text.
        if (isDateWithoutValue(v)) {
            v = v.toString().trimmed();
            return;
        }
        v = VariantToDateTime(v).date();
        return;
    case QMetaType::QTime: {
        // A time of day finer than a millisecond, or with a zone (a
        // `timetz`), stays the text it is, so that it is written back as
        // it was given. An ISO text of a time alone may be "HHMM" here.
        TIsoDateTime iso;
        // With timeOfDay set, "1345" reads as 13:45 here. "13:45:00" becomes a QTime, while
        // "13:45:00.123456" and "13:45+03" stay text. A text with a date goes on to
        // VariantToDateTime, which keeps only its time.
        if (v.metaType().id() == QMetaType::QString && ParseIsoDateTime(v.toString(), &iso, true) &&
            !iso.date.isValid()) {
            if (iso.finer || iso.zoned)
                v = v.toString().trimmed();
            else
                v = iso.time;
            return;
        }
        v = VariantToDateTime(v).time();
        return;
    }
    case QMetaType::QDateTime: {
        // An ISO text finer than a millisecond stays the text it is, so
        // that it is written back with every digit, and so does a date
        // without a value (datetimevalues.h).
        TIsoDateTime iso;
        // "2024-03-05 23:34:56.789123" stays a text, while "2024-03-05 23:34:56.789" becomes a
        // QDateTime. A time text without a date is converted, landing on 30.12.1899.
        if (isDateWithoutValue(v) || (v.metaType().id() == QMetaType::QString && ParseIsoDateTime(v.toString(), &iso) &&
                                      iso.finer && iso.date.isValid())) {
            v = v.toString().trimmed();
            return;
        }
        v = VariantToDateTime(v);
        return;
    }
    case QMetaType::QByteArray: v = VariantToBytes(v); return;
    default: return;
    }
}

// Takes the value by copy, so the caller's variant stays unchanged; failures raise just as
// CoerceToFieldType does.
QVariant CoercedToFieldType(QVariant v, int type) {
    CoerceToFieldType(v, type);
    return v;
}

}  // namespace tamsel::dataset
