// TVariant: the engine's Variant, the value hosts hand to and take from
// scripts when the type is not fixed (database values, properties of host
// objects). Empty (never assigned) and Null (assigned "no value") are
// distinct. Integers keep their size and signedness, so an unsigned 32-bit
// value stays positive. Currency is a fixed-point number with four decimals
// (a 64-bit count of ten-thousandths); Date is a date-time as the engine
// counts it (days since 30 December 1899, as a double). Arrays have one
// dimension with a low bound.
//
// At the program's edges a TVariant meets QVariant: ToQVariant and
// FromQVariant map the one onto the other (FromQVariant gives Unknown for
// Qt types that have no Variant form).
#pragma once

#include <QString>
#include <QVariant>
#include <QtGlobal>

#include <vector>

namespace tamsel::engine {

class TVariant {
public:
    enum Type : quint8 {
        Empty, Null, ShortInt, Byte, SmallInt, Word, Integer, LongWord, Int64, Single, Double, Date, Currency,
        String, Boolean, Array, Unknown
    };

    TVariant() = default;
    explicit TVariant(bool b) : type_(Boolean), i_(b ? 1 : 0) {}
    TVariant(const char*) = delete; // would silently become a Boolean
    TVariant(const QString& s) : type_(String), s_(s) {}
    TVariant(const char16_t* s) : TVariant(QString::fromUtf16(s)) {}

    static TVariant null() { return TVariant(Null); }
    static TVariant unknown() { return TVariant(Unknown); }
    // An integer of one of the integer types, narrowed to that type's width.
    static TVariant ofInteger(Type type, qint64 value);
    static TVariant ofInt(qint32 value) { return ofInteger(Integer, value); }
    // A real of type Single, Double or Date.
    static TVariant ofReal(Type type, double value);
    static TVariant ofCurrency(double value);
    static TVariant ofArray(std::vector<TVariant> elements, qint32 lowBound = 0);

    Type type() const { return type_; }
    bool isEmpty() const { return type_ == Empty; }
    bool isNull() const { return type_ == Null; }
    bool isInteger() const { return type_ >= ShortInt && type_ <= Int64; }
    bool isReal() const { return type_ >= Single && type_ <= Date; }

    // The integer of an integer type or Boolean (0 otherwise).
    qint64 toInt64() const { return isInteger() || type_ == Boolean ? i_ : 0; }
    // The number of any numeric type (Currency as its value, 0 otherwise).
    double toDouble() const;
    QString toString() const { return s_; }
    bool toBool() const { return type_ == Boolean && i_ != 0; }
    qint32 lowBound() const { return low_; }
    const std::vector<TVariant>& elements() const { return elements_; }

    bool operator==(const TVariant& other) const;
    bool operator!=(const TVariant& other) const { return !(*this == other); }

private:
    explicit TVariant(Type t) : type_(t) {}

    Type type_ = Empty;
    qint64 i_ = 0;    // integer types, Boolean, Currency (ten-thousandths)
    double d_ = 0;    // Single, Double, Date
    QString s_;       // String
    qint32 low_ = 0;  // Array
    std::vector<TVariant> elements_;
};

// Empty is an invalid QVariant and Null a null one; Date becomes a local
// QDateTime, Currency a double, an array a QVariantList.
QVariant ToQVariant(const TVariant& v);
// The inverse of ToQVariant. Besides, a QDate or QTime becomes a Date, a
// QChar a String, a QByteArray a String with byte b as character b, a
// QStringList an array of Strings, and an unsigned 64-bit integer above the
// signed range a Double.
TVariant FromQVariant(const QVariant& v);

} // namespace tamsel::engine
