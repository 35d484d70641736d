#include "script/engine/variant.h"

#include "script/engine/rtl_datetime.h"

#include <QDateTime>
#include <QStringList>

#include <cmath>
#include <limits>

namespace tamsel::engine {

// Truncates the value to the type's width with a cast, so ShortInt with 200 stores -56 and Byte
// with -1 stores 255. A non-integer type is turned into Integer and cut to 32 bits.
TVariant TVariant::ofInteger(Type type, qint64 value) {
    TVariant v(type);
    switch (type) {
    case ShortInt: v.i_ = qint8(value); break;
    case Byte: v.i_ = quint8(value); break;
    case SmallInt: v.i_ = qint16(value); break;
    case Word: v.i_ = quint16(value); break;
    case Integer: v.i_ = qint32(value); break;
    case LongWord: v.i_ = quint32(value); break;
    case Int64: v.i_ = value; break;
    default: v.type_ = Integer; v.i_ = qint32(value); break;
    }
    return v;
}

TVariant TVariant::ofReal(Type type, double value) {
    // Every type except Single and Date is stored as Double. Single goes through float, so 0.1
    // comes back as 0.100000001490116…, and later comparisons see that rounded value.
    TVariant v(type == Single || type == Date ? type : Double);
    v.d_ = type == Single ? double(float(value)) : value;
    return v;
}

TVariant TVariant::ofCurrency(double value) {
    TVariant v(Currency);
    // Currency is kept as a whole count of ten-thousandths. Under the default rounding mode,
    // 1.23456 scales to 12345.6 and rounds to 12346. A non-finite result, or one whose magnitude
    // reaches 9.2e18, is stored as 0, which keeps the cast within qint64 range.
    const double scaled = std::nearbyint(value * 10000.0);
    v.i_ = std::isfinite(scaled) && std::fabs(scaled) < 9.2e18 ? qint64(scaled) : 0;
    return v;
}

TVariant TVariant::ofArray(std::vector<TVariant> elements, qint32 lowBound) {
    TVariant v(Array);
    v.elements_ = std::move(elements);
    v.low_ = lowBound;
    return v;
}

// Currency is scaled back, so 12346 reads as 1.2346. Types that are neither numbers nor currency
// read as 0.
double TVariant::toDouble() const {
    if (isInteger()) return double(i_);
    if (isReal()) return d_;
    if (type_ == Currency) return double(i_) / 10000.0;
    return 0;
}

// The types must match, so Integer 1 and Int64 1 are unequal. Reals compare as doubles, so a NaN
// never equals itself. Arrays compare their low bounds and then each element with this same
// operator.
bool TVariant::operator==(const TVariant& o) const {
    if (type_ != o.type_) return false;
    switch (type_) {
    case Single: case Double: case Date: return d_ == o.d_;
    case String: return s_ == o.s_;
    case Array: return low_ == o.low_ && elements_ == o.elements_;
    default: return i_ == o.i_;
    }
}

// Currency becomes a plain double and loses its fixed scale. Each array element is converted by
// this same function.
QVariant ToQVariant(const TVariant& v) {
    switch (v.type()) {
    case TVariant::Empty:
    case TVariant::Unknown: return QVariant();
    case TVariant::Null: return QVariant::fromValue(nullptr);
    case TVariant::ShortInt: return QVariant::fromValue(qint8(v.toInt64()));
    case TVariant::Byte: return QVariant::fromValue(quint8(v.toInt64()));
    case TVariant::SmallInt: return QVariant::fromValue(qint16(v.toInt64()));
    case TVariant::Word: return QVariant::fromValue(quint16(v.toInt64()));
    case TVariant::Integer: return QVariant(qint32(v.toInt64()));
    case TVariant::LongWord: return QVariant(quint32(v.toInt64()));
    case TVariant::Int64: return QVariant(qlonglong(v.toInt64()));
    case TVariant::Single: return QVariant(float(v.toDouble()));
    case TVariant::Double:
    case TVariant::Currency: return QVariant(v.toDouble());
    case TVariant::Date: return QVariant(rtl::fromDateTime(v.toDouble()));
    case TVariant::String: return QVariant(v.toString());
    case TVariant::Boolean: return QVariant(v.toBool());
    case TVariant::Array: {
        QVariantList list;
        list.reserve(qsizetype(v.elements().size()));
        for (const TVariant& e : v.elements()) list.append(ToQVariant(e));
        return list;
    }
    }
    // Reached only for a type value that has no case above.
    return QVariant();
}

// An invalid QVariant becomes a default TVariant, and a null one becomes Null, before the type is
// inspected.
TVariant FromQVariant(const QVariant& v) {
    if (!v.isValid()) return TVariant();
    if (v.isNull()) return TVariant::null();
    switch (v.typeId()) {
    case QMetaType::SChar: return TVariant::ofInteger(TVariant::ShortInt, v.value<qint8>());
    // Plain char maps to ShortInt whatever its platform signedness, so ofInteger narrows it to
    // qint8.
    case QMetaType::Char: return TVariant::ofInteger(TVariant::ShortInt, v.value<char>());
    case QMetaType::UChar: return TVariant::ofInteger(TVariant::Byte, v.value<quint8>());
    case QMetaType::Short: return TVariant::ofInteger(TVariant::SmallInt, v.value<qint16>());
    case QMetaType::UShort: return TVariant::ofInteger(TVariant::Word, v.value<quint16>());
    case QMetaType::Int: return TVariant::ofInteger(TVariant::Integer, v.toInt());
    case QMetaType::UInt: return TVariant::ofInteger(TVariant::LongWord, v.toUInt());
    case QMetaType::Long:
    case QMetaType::LongLong: return TVariant::ofInteger(TVariant::Int64, v.toLongLong());
    case QMetaType::ULong:
    case QMetaType::ULongLong: {
        const qulonglong n = v.toULongLong();
        // Values up to the qint64 maximum stay exact integers. Larger ones become Double, so
        // 2^64-1 turns into about 1.8e19 and loses its low bits.
        if (n <= qulonglong(std::numeric_limits<qint64>::max())) return TVariant::ofInteger(TVariant::Int64, qint64(n));
        return TVariant::ofReal(TVariant::Double, double(n));
    }
    case QMetaType::Float: return TVariant::ofReal(TVariant::Single, v.toFloat());
    case QMetaType::Double: return TVariant::ofReal(TVariant::Double, v.toDouble());
    case QMetaType::QDate: return TVariant::ofReal(TVariant::Date, rtl::toDateTime(v.toDate()));
    // A lone time is paired with the date 1899-12-30 before conversion.
    case QMetaType::QTime: return TVariant::ofReal(TVariant::Date, rtl::toDateTime(QDate(1899, 12, 30), v.toTime()));
    case QMetaType::QDateTime: {
        // A QDateTime in UTC is a reading of the local clock as it is (the
        // data layer carries one the machine's zone skips so); any other is
        // read in local time.
        const QDateTime dt = v.toDateTime().timeSpec() == Qt::UTC ? v.toDateTime() : v.toDateTime().toLocalTime();
        return TVariant::ofReal(TVariant::Date, rtl::toDateTime(dt.date(), dt.time()));
    }
    case QMetaType::QString: return TVariant(v.toString());
    case QMetaType::QChar: return TVariant(QString(v.toChar()));
    // Each byte becomes one character, decoded as Latin-1.
    case QMetaType::QByteArray: return TVariant(QString::fromLatin1(v.toByteArray()));
    case QMetaType::Bool: return TVariant(v.toBool());
    case QMetaType::QStringList: {
        std::vector<TVariant> elements;
        for (const QString& s : v.toStringList()) elements.emplace_back(s);
        return TVariant::ofArray(std::move(elements));
    }
    case QMetaType::QVariantList: {
        std::vector<TVariant> elements;
        // Elements convert one by one, so an unsupported element becomes Unknown inside the array
        // instead of failing the whole list.
        for (const QVariant& e : v.toList()) elements.push_back(FromQVariant(e));
        return TVariant::ofArray(std::move(elements));
    }
    // Unknown maps back to an invalid QVariant in ToQVariant.
    default: return TVariant::unknown();
    }
}

} // namespace tamsel::engine
