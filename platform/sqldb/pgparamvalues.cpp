/*
 * Turns each bound parameter value into the text that the PostgreSQL server reads correctly as the
 * type it gave the parameter, and throws SqlError for a value that type cannot take without doubt.
 * PgCallArguments walks the arguments and passes each string or byte array whose type is known to
 * PgParamText. PgParamText lets null-binding values through and hands the rest to TConverter.
 * TConverter sorts the value into a Kind and the server type into a Target, then calls the from…
 * method for that Kind, which switches on the Target. Numbers pass through PlainDecimal first, and
 * money values are marked so that their placeholder is cast through numeric.
 */
#include "platform/sqldb/pgparamvalues.h"

#include "platform/dataset/datetimevalues.h"
#include "platform/sqldb/pgbound.h"
#include "platform/sqldb/pgsessionsettings.h"
#include "platform/sqldb/sqlerror.h"

#include <QDateTime>
#include <QLocale>
#include <cmath>
#include <optional>

namespace tamsel::sqldb {

using namespace tamsel::dataset;

namespace {

// What the server's type of a parameter holds.
enum class Target { Bool, Integer, Numeric, Real, Money, Date, Time, TimeTz, TimeStamp, TimeStampTz, Interval, Text,
                    Bytes, Json, Other };

// Groups the server's type OIDs by what their text must look like. A type not listed here (uuid
// among them) becomes Other, which takes a text as it is and refuses every other kind of value.
Target TargetOf(unsigned oid) {
    switch (oid) {
    case 16: return Target::Bool;
    case 20: case 21: case 23: case 26: return Target::Integer;
    case 1700: return Target::Numeric;
    case 700: case 701: return Target::Real;
    case 790: return Target::Money;
    case 1082: return Target::Date;
    case 1083: return Target::Time;
    case 1266: return Target::TimeTz;
    case 1114: return Target::TimeStamp;
    case 1184: return Target::TimeStampTz;
    case 1186: return Target::Interval;
    case 18: case 19: case 25: case 705: case 1042: case 1043: return Target::Text;
    case 17: return Target::Bytes;
    case 114: case 3802: return Target::Json;
    default: return Target::Other;
    }
}

// Used only in refusal messages; an OID it does not list is written by its number.
QString TypeName(unsigned oid) {
    switch (oid) {
    case 16: return QStringLiteral("boolean");
    case 17: return QStringLiteral("bytea");
    case 20: return QStringLiteral("bigint");
    case 21: return QStringLiteral("smallint");
    case 23: return QStringLiteral("integer");
    case 26: return QStringLiteral("oid");
    case 114: return QStringLiteral("json");
    case 700: return QStringLiteral("real");
    case 701: return QStringLiteral("double precision");
    case 790: return QStringLiteral("money");
    case 1082: return QStringLiteral("date");
    case 1083: return QStringLiteral("time");
    case 1114: return QStringLiteral("timestamp");
    case 1184: return QStringLiteral("timestamp with time zone");
    case 1186: return QStringLiteral("interval");
    case 1266: return QStringLiteral("time with time zone");
    case 1700: return QStringLiteral("numeric");
    case 2950: return QStringLiteral("uuid");
    case 3802: return QStringLiteral("jsonb");
    default: return QStringLiteral("с кодом %1").arg(oid);
    }
}

// What the program's value is.
enum class Kind { Bool, Integer, Real, Decimal, Text, Date, Time, DateTime, Bytes };

// Every signed and unsigned integer width is one kind. A string or any other variant type counts
// as text unless the field is BCD or FMTBcd.
Kind KindOf(const QVariant& v, TFieldDataType type) {
    switch (v.typeId()) {
    case QMetaType::Bool: return Kind::Bool;
    case QMetaType::Int: case QMetaType::UInt: case QMetaType::Short: case QMetaType::UShort:
    case QMetaType::SChar: case QMetaType::UChar: case QMetaType::Long: case QMetaType::ULong:
    case QMetaType::LongLong: case QMetaType::ULongLong:
        return Kind::Integer;
    case QMetaType::Double: case QMetaType::Float: return Kind::Real;
    case QMetaType::QDate: return Kind::Date;
    case QMetaType::QTime: return Kind::Time;
    case QMetaType::QDateTime: return Kind::DateTime;
    case QMetaType::QByteArray: return Kind::Bytes;
    default:
        // A numeric parameter's text is the decimal number a double would
        // round (fieldtypes.h).
        return type == ftBCD || type == ftFMTBcd ? Kind::Decimal : Kind::Text;
    }
}

// What the value is, as "... нельзя записать" names it.
QString KindName(Kind k) {
    switch (k) {
    case Kind::Bool: return QStringLiteral("логическое значение");
    case Kind::Integer: return QStringLiteral("целое число");
    case Kind::Real: return QStringLiteral("вещественное число");
    case Kind::Decimal: return QStringLiteral("десятичное число");
    case Kind::Text: return QStringLiteral("текст");
    case Kind::Date: return QStringLiteral("дату");
    case Kind::Time: return QStringLiteral("время суток");
    case Kind::DateTime: return QStringLiteral("дату со временем");
    case Kind::Bytes: return QStringLiteral("двоичные данные");
    }
    // Reached only for a value outside the enumerators.
    return {};
}

// A decimal number written out plainly: sign, the digits of its whole part
// (at least one) and of its fraction (trailing zeros dropped).
struct TPlainDecimal {
    bool negative = false;
    QString whole;
    QString fraction;
    // Rebuilds the text from the parts: negative, whole "12" and fraction "5" give "-12.5", so an
    // input of "-12.50" comes back without its trailing zero.
    QString text() const {
        return (negative ? QStringLiteral("-") : QString()) + whole +
               (fraction.isEmpty() ? QString() : QLatin1Char('.') + fraction);
    }
};

// "-12.50", "3e5", ".5" and the like (a point as the decimal point).
std::optional<TPlainDecimal> PlainDecimal(QStringView text) {
    // Traces: "-12.50" gives digits "1250" with the point at 2, so whole "12" and fraction "5".
    // ".5" has its point at 0 and gets a leading "0", giving "0.5". "1.2e-3" moves the point from
    // 1 to -2, so three zeros are prepended and the result is "0.0012". "3e5" pads to "300000".
    text = text.trimmed();
    TPlainDecimal d;
    qsizetype i = 0;
    if (i < text.size() && (text[i] == QLatin1Char('-') || text[i] == QLatin1Char('+')))
        d.negative = text[i++] == QLatin1Char('-');
    QString digits;
    qsizetype point = -1;
    for (; i < text.size(); ++i) {
        const QChar c = text[i];
        // QChar::isDigit also accepts digits from other scripts, and those would end up in the
        // text sent; the check keeps only ASCII digits.
        if (c.isDigit() && c.unicode() < 128)
            digits += c;
        else if (c == QLatin1Char('.') && point < 0)
            point = digits.size();
        else
            break;
    }
    // A lone sign, a lone point or an empty text has no digits and is not a number.
    if (digits.isEmpty())
        return std::nullopt;
    if (point < 0)
        point = digits.size();
    // Whatever follows the digits must be an exponent, so "12abc" and "1.2.3" are refused. toInt
    // accepts a sign, which matters for a shortest real such as "1e+20".
    if (i < text.size()) {
        if (text[i] != QLatin1Char('e') && text[i] != QLatin1Char('E'))
            return std::nullopt;
        bool ok = false;
        const int exponent = text.mid(i + 1).toInt(&ok);
        // The bound keeps the zero padding below to at most about a thousand characters.
        if (!ok || exponent < -1000 || exponent > 1000)
            return std::nullopt;
        point += exponent;
    }
    while (point <= 0) {
        digits.prepend(QLatin1Char('0'));
        ++point;
    }
    while (point > digits.size())
        digits += QLatin1Char('0');
    d.whole = digits.left(point);
    d.fraction = digits.mid(point);
    // Leading zeros are stripped but one is kept, so "007" becomes "7" and "000" becomes "0".
    while (d.whole.size() > 1 && d.whole.startsWith(QLatin1Char('0')))
        d.whole.remove(0, 1);
    while (d.fraction.endsWith(QLatin1Char('0')))
        d.fraction.chop(1);
    // Makes "-0.00" come out as "0" and never as "-0".
    if (d.whole == QLatin1String("0") && d.fraction.isEmpty())
        d.negative = false;
    return d;
}

// The shortest text that reads back as the real.
QString RealText(double d) {
    // NaN and the infinities are spelled the way the server reads them for float and numeric. Very
    // large or very small values come out with an exponent, which PlainDecimal then expands.
    if (std::isnan(d))
        return QStringLiteral("NaN");
    if (std::isinf(d))
        return d > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity");
    return QString::number(d, 'g', QLocale::FloatingPointShortest);
}

// A text the program reads as a number (with the machine's decimal
// separator or a point), as the decimal it spells; nothing for another
// text.
std::optional<TPlainDecimal> NumberOfText(const QString& text) {
    // The coercion throws DatasetError for a text that is not a number. A result that comes back
    // as a double is spelled in its shortest form, and anything else by its own string.
    QVariant v;
    try {
        v = CoercedToFieldType(QVariant(text), ftBCD);
    } catch (const DatasetError&) {
        return std::nullopt;
    }
    return PlainDecimal(v.typeId() == QMetaType::Double ? RealText(v.toDouble()) : v.toString());
}

// A time of day, its milliseconds always or only when there are some.
QString TimeText(const QTime& t, bool always) {
    // 10:05 is written "10:05:00.000" when always is set and "10:05:00" otherwise; with 250 ms it
    // is "10:05:00.250" either way.
    return t.toString(always || t.msec() ? QStringLiteral("HH:mm:ss.zzz") : QStringLiteral("HH:mm:ss"));
}

// The local clock's reading of a date-time.
QString ReadingText(const QDateTime& dt, bool always) {
    const QDateTime reading = ClockReadingOf(dt);
    return reading.date().toString(Qt::ISODate) + QLatin1Char(' ') + TimeText(reading.time(), always);
}

// Holds a reference to the parameter, so it must not outlive it; PgParamText uses it only as a
// temporary. Each from… method either returns a text or throws through refuse, and that is why a
// switch may end on a refusal without a return.
class TConverter {
public:
    TConverter(const TPgParam& p, unsigned oid, int moneyDecimals)
        : p_(p), oid_(oid), target_(TargetOf(oid)), moneyDecimals_(moneyDecimals) {}

    // A BCD value whose text is not a plain decimal falls back to fromText, so money and date
    // targets still read it their own way.
    TPgParamText convert() {
        const QVariant& v = p_.value;
        switch (KindOf(v, p_.type)) {
        case Kind::Bool: return fromBool(v.toBool());
        case Kind::Integer: return fromInteger(v);
        case Kind::Real: return fromReal(v.toDouble());
        case Kind::Decimal: {
            const std::optional<TPlainDecimal> d = PlainDecimal(v.toString());
            return d ? fromDecimal(*d, Kind::Decimal) : fromText(v.toString());
        }
        case Kind::Text: return fromText(v.toString());
        case Kind::Date: return fromDate(v.toDate());
        case Kind::Time: return fromTime(v.toTime());
        case Kind::DateTime: return fromDateTime(VariantToDateTime(v), Kind::DateTime);
        case Kind::Bytes: return fromBytes(v.toByteArray());
        }
        return {v};
    }

private:
    static TPgParamText text(const QString& s) { return {QVariant(s)}; }

    // Every refusal names the parameter; the exception leaves the statement unsent.
    [[noreturn]] void refuse(const QString& reason) const {
        throw SqlError(QStringLiteral("Параметр \"%1\" не передан серверу: %2.").arg(p_.name, reason));
    }
    [[noreturn]] void refuseKind(Kind k) const {
        refuse(QStringLiteral("%1 нельзя записать как значение типа %2").arg(KindName(k), TypeName(oid_)));
    }

    // Interval is not counted here, so a number meant for an interval reaches fromDecimal and is
    // refused there by kind.
    bool temporal() const {
        return target_ == Target::Date || target_ == Target::Time || target_ == Target::TimeTz ||
               target_ == Target::TimeStamp || target_ == Target::TimeStampTz;
    }

    TPgParamText fromBool(bool b) {
        switch (target_) {
        case Target::Bool: case Target::Text: case Target::Json:
            return text(b ? QStringLiteral("true") : QStringLiteral("false"));
        default: refuseKind(Kind::Bool);
        }
    }

    // Unsigned types are read through toULongLong so that values above the signed range, such as
    // 18446744073709551615, keep their digits. A decimal integer string always parses, so the
    // dereference cannot fail.
    TPgParamText fromInteger(const QVariant& v) {
        const QString digits = v.typeId() == QMetaType::ULongLong || v.typeId() == QMetaType::ULong ||
                                       v.typeId() == QMetaType::UInt
                                   ? QString::number(v.toULongLong())
                                   : QString::number(v.toLongLong());
        if (temporal())
            refuseNumberAsDate(Kind::Integer);
        return fromDecimal(*PlainDecimal(digits), Kind::Integer);
    }

    // Non-finite values go only to numeric, real and text targets. A finite value is spelled in
    // its shortest form first: 3.0 becomes "3", which an integer type accepts, while 2.5 keeps the
    // fraction "5" and is refused there.
    TPgParamText fromReal(double d) {
        if (temporal())
            refuseNumberAsDate(Kind::Real);
        if (!std::isfinite(d)) {
            if (target_ == Target::Numeric || target_ == Target::Real || target_ == Target::Text)
                return text(RealText(d));
            refuse(QStringLiteral("%1 (не число или бесконечность) нельзя записать как значение типа %2")
                       .arg(KindName(Kind::Real), TypeName(oid_)));
        }
        return fromDecimal(*PlainDecimal(RealText(d)), Kind::Real);
    }

    // A number (its kind for the reason of a refusal).
    TPgParamText fromDecimal(const TPlainDecimal& d, Kind k) {
        switch (target_) {
        case Target::Integer:
            if (!d.fraction.isEmpty())
                refuse(QStringLiteral("у числа есть дробная часть, а в типе %1 ее нет").arg(TypeName(oid_)));
            return text(d.text());
        case Target::Numeric: case Target::Real: case Target::Text: case Target::Json:
            return text(d.text());
        case Target::Money:
            // With 2 decimals, "12.5" fits and "12.345" is refused. A negative decimals count,
            // meaning not learned, accepts any number.
            if (!PgMoneyHolds(d.text(), moneyDecimals_))
                refuse(QStringLiteral("знаков после запятой у денег сеанса (по его настройке lc_monetary) %1, "
                                      "а у числа их больше")
                           .arg(moneyDecimals_));
            return {QVariant(d.text()), true};
        default: refuseKind(k);
        }
    }

    // A number is no date: a script's date-time is a number too, and a
    // parameter says it is one by its selector (vAsDateTime, vAsDate,
    // vAsTime).
    [[noreturn]] void refuseNumberAsDate(Kind k) const {
        refuse(QStringLiteral("%1 нельзя записать как значение типа %2: дату и время передают через "
                              "SetParamAs с vAsDateTime, vAsDate или vAsTime")
                   .arg(KindName(k), TypeName(oid_)));
    }

    // A date-time: a date or a time of day takes its part (a `timetz` with
    // the machine's offset at that moment), as the server casts it in the
    // machine's zone.
    TPgParamText fromDateTime(const QDateTime& dt, Kind k) {
        const QDateTime reading = ClockReadingOf(dt);
        switch (target_) {
        case Target::Date: return text(reading.date().toString(Qt::ISODate));
        case Target::Time: return text(TimeText(reading.time(), true));
        // The offset is the machine's at the moment of dt, so a date-time on the other side of a
        // daylight-saving change gets that side's offset.
        case Target::TimeTz: return text(TimeText(reading.time(), true) + PgOffsetText(PgMachineOffsetAt(dt)));
        case Target::TimeStamp: return text(ReadingText(dt, true));
        case Target::TimeStampTz: return text(PgDateTimeText(dt));
        case Target::Text: return text(ReadingText(dt, false));
        default: refuseKind(k);
        }
    }

    TPgParamText fromDate(const QDate& d) {
        switch (target_) {
        case Target::Date: case Target::Text: return text(d.toString(Qt::ISODate));
        // A date alone becomes midnight on the local clock of that day.
        case Target::TimeStamp: case Target::TimeStampTz: return fromDateTime(LocalClock(d, QTime(0, 0)), Kind::Date);
        default: refuseKind(Kind::Date);
        }
    }

    TPgParamText fromTime(const QTime& t) {
        switch (target_) {
        case Target::Time: return text(TimeText(t, true));
        // A time of day has no date, so the machine's offset now is used.
        case Target::TimeTz: return text(TimeText(t, true) + PgOffsetText(QDateTime::currentDateTime().offsetFromUtc()));
        case Target::Text: return text(TimeText(t, false));
        default: refuseKind(Kind::Time);
        }
    }

    TPgParamText fromBytes(const QByteArray& b) {
        switch (target_) {
        // The server's hex form for bytea: bytes 0x01 and 0xAB become "\x01ab".
        case Target::Bytes: return text(QStringLiteral("\\x") + QString::fromLatin1(b.toHex()));
        case Target::Text: return text(BytesToText(b));
        default: refuseKind(Kind::Bytes);
        }
    }

    // Interval, money and bytes targets each read texts their own way; the rest go unchanged
    // unless the target is a date or time type.
    TPgParamText fromText(const QString& s) {
        switch (target_) {
        case Target::Money:
            // The server would read a money text by the session's
            // lc_monetary (a comma a decimal point in one, a group
            // separator in another): a text goes as the number the program
            // reads in it, or not at all.
            if (const std::optional<TPlainDecimal> d = NumberOfText(s))
                return fromDecimal(*d, Kind::Text);
            refuse(QStringLiteral("текст, который не является числом, нельзя записать как значение типа money: "
                                  "сервер прочел бы его по своей настройке lc_monetary"));
        case Target::Interval:
            if (NumberOfText(s))
                refuse(QStringLiteral("текст числа нельзя записать как значение типа interval: сервер прочел бы его "
                                      "как секунды"));
            return text(s);
        case Target::Bytes: return fromBytes(TextToBytes(s));
        default:
            return temporal() ? fromTemporalText(s) : text(s);
        }
    }

    // A text for a date or time type: read as the program reads date
    // texts, or left to the server where the program has no value for it
    // ("infinity", "0044-03-15 BC", "now").
    TPgParamText fromTemporalText(const QString& raw) {
        // Order of the tests: texts the program has no value for, then ISO texts, then refusal of
        // number texts, then the program's general date reading. A text the program cannot read at
        // all is left to the server.
        const QString s = raw.trimmed();
        if (IsDateWithoutValue(s))
            return text(s);
        TIsoDateTime iso;
        if (ParseIsoDateTime(s, &iso, target_ == Target::Time || target_ == Target::TimeTz)) {
            // An ISO text keeps every digit it has; one without a zone is a
            // reading of the machine's clock (a time of day alone: today).
            if (!iso.date.isValid() && target_ != Target::Time && target_ != Target::TimeTz)
                refuse(QStringLiteral("у времени суток нет даты, а значению типа %1 она нужна").arg(TypeName(oid_)));
            // A text with its own zone, or one meant for a type without a zone, goes exactly as
            // written.
            if (iso.zoned || (target_ != Target::TimeTz && target_ != Target::TimeStampTz))
                return text(s);
            // A zoneless text meant for a zoned type gets the machine's offset at that date, or
            // the offset now for a time of day alone.
            const int offset = iso.date.isValid() ? PgMachineOffsetAt(LocalClock(iso.date, iso.time))
                                                  : QDateTime::currentDateTime().offsetFromUtc();
            return text(s + PgOffsetText(offset));
        }
        if (NumberOfText(s))
            refuse(QStringLiteral("текст числа нельзя записать как значение типа %1: сервер прочел бы его как "
                                  "другую дату или время")
                       .arg(TypeName(oid_)));
        QDateTime dt;
        try {
            dt = VariantToDateTime(QVariant(s));
        } catch (const DatasetError&) {
            return text(s);
        }
        // A date alone, a time of day alone, or a date-time.
        const QDateTime reading = ClockReadingOf(dt);
        // A reading dated 1899-12-30 is taken as a time of day alone, so a text naming that date
        // is sent as its time only.
        if (reading.date() == QDate(1899, 12, 30))
            return fromTime(reading.time());
        // Midnight with no colon in the text is a date alone. "00:00" typed out has a colon, so it
        // stays a date-time.
        if (reading.time() == QTime(0, 0) && !s.contains(QLatin1Char(':')))
            return fromDate(reading.date());
        return fromDateTime(dt, Kind::Text);
    }

    const TPgParam& p_;
    const unsigned oid_;
    const Target target_;
    const int moneyDecimals_;
};

} // namespace

// A value that binds as null goes unchanged, whatever the target type.
TPgParamText PgParamText(const TPgParam& param, unsigned type, int moneyDecimals) {
    if (BindsAsNull(param.value))
        return {param.value};
    return TConverter(param, type, moneyDecimals).convert();
}

// A value that is not a plain decimal also passes here; only a number with more fraction digits
// than decimals fails.
bool PgMoneyHolds(const QVariant& number, int decimals) {
    if (decimals < 0 || IsNullValue(number))
        return true;
    const int id = number.typeId();
    const std::optional<TPlainDecimal> d =
        PlainDecimal(id == QMetaType::Double || id == QMetaType::Float ? RealText(number.toDouble()) : number.toString());
    return !d || d->fraction.size() <= decimals;
}

// The money decimals are learned once per call. Only strings and byte arrays are converted; any
// other value, and any argument without a known type (0, or past the end of types), goes as it is
// behind a plain "$n".
TPgCall PgCallArguments(const QSqlDriver* driver, const std::vector<TPgParam>& args,
                        const std::vector<unsigned>& types) {
    TPgCall call;
    const int moneyDecimals = MoneyDecimalsOf(driver);
    for (size_t i = 0; i < args.size(); ++i) {
        const QString placeholder = QStringLiteral("$%1").arg(i + 1);
        const QVariant& v = args[i].value;
        const bool textOrBytes = v.typeId() == QMetaType::QString || v.typeId() == QMetaType::QByteArray;
        const unsigned type = i < types.size() ? types[i] : 0;
        if (!textOrBytes || type == 0) {
            call.placeholders << placeholder;
            call.values << v;
            continue;
        }
        const TPgParamText t = PgParamText(args[i], type, moneyDecimals);
        // For money, "$2" becomes "cast(cast($2 as numeric) as money)", so the server reads the
        // plain decimal as numeric first.
        call.placeholders << (t.asMoney ? QStringLiteral("cast(cast(%1 as numeric) as money)").arg(placeholder)
                                        : placeholder);
        call.values << t.value;
    }
    return call;
}

} // namespace tamsel::sqldb
