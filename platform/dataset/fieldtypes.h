// Field data types and the values that carry them.
//
// TFieldDataType numbers 0..37 are the field types scripts see (constants
// ft*). Each type is held in memory as one Qt value type (its "storage
// type", below); Null is the invalid QVariant and nothing else, so an empty
// text, a zero or a false never reads as Null. Every value that enters a
// dataset (loaded rows, field writes, parameter writes) passes
// CoerceToFieldType, which keeps that invariant and converts to the storage
// type; currency is rounded to 4 decimals on the way in. Values the storage
// type would round stay as they were given (see CoerceToFieldType), and
// date-times follow the rules of datetimevalues.h.
//
//   strings  String FixedChar WideString Memo FmtMemo Guid     QString
//   integers Smallint Integer Word AutoInc                      int
//            Largeint                                            qlonglong
//   Boolean                                                      bool
//   reals    Float Currency(4 places) BCD FMTBcd                 double
//   Date / Time / DateTime TimeStamp                             QDate / QTime / QDateTime
//   bytes    Bytes VarBytes Blob Graphic ParadoxOle DBaseOle
//            TypedBinary OraBlob OraClob                         QByteArray
//   others   Unknown ADT Array Reference DataSet Cursor Variant
//            Interface IDispatch                                 kept as given
#pragma once

#include <QMetaType>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <QVariant>
#include <stdexcept>

namespace tamsel::dataset {

// Every failure of a dataset operation (closed dataset, missing field,
// bad conversion, refused update, bad filter text) is raised as this.
class DatasetError : public std::runtime_error {
public:
    explicit DatasetError(const QString& message);
    QString message() const { return QString::fromUtf8(what()); }
};

enum TFieldDataType : int {
    ftUnknown = 0, ftString, ftSmallint, ftInteger, ftWord, ftBoolean, ftFloat,
    ftCurrency, ftBCD, ftDate, ftTime, ftDateTime, ftBytes, ftVarBytes, ftAutoInc,
    ftBlob, ftMemo, ftGraphic, ftFmtMemo, ftParadoxOle, ftDBaseOle, ftTypedBinary,
    ftCursor, ftFixedChar, ftWideString, ftLargeint, ftADT, ftArray, ftReference,
    ftDataSet, ftOraBlob, ftOraClob, ftVariant, ftInterface, ftIDispatch, ftGuid,
    ftTimeStamp, ftFMTBcd
};
constexpr int kFieldTypeCount = 38;

// Names of types 0..37 ("Unknown", "String", ... "FMTBcd").
const QStringList& FieldTypeNames();
// "Unknown" for numbers outside 1..37.
QString FieldTypeName(int type);
bool IsValidFieldType(int type);

// The Qt type a field of this type stores; an invalid QMetaType for the
// types kept as given.
QMetaType FieldStorageType(int type);
bool IsStringType(int type);   // String, FixedChar, WideString, Memo, FmtMemo, Guid
bool IsBlobType(int type);     // the byte types of the table above and Memo/FmtMemo
bool IsNumericType(int type);  // integers, reals, AutoInc

// The field type a Qt value naturally maps to (QString -> String, int ->
// Integer, qlonglong -> Largeint, double -> Float, ...); Unknown for Null.
TFieldDataType FieldTypeOfValue(const QVariant& value);

// Null test that treats typed nulls (as Qt SQL delivers them) as Null.
inline bool IsNullValue(const QVariant& v) { return !v.isValid() || v.isNull(); }

// Converts v in place to the storage type of `type`; Null (typed or not)
// becomes QVariant(). Some values stay texts, so that they are written back
// exactly: an ISO date-time finer than a millisecond for a date-time field,
// an ISO time finer than a millisecond or with a zone for a time field, a
// date the program has no value for (datetimevalues.h) for a date or
// date-time field, and a decimal a double cannot hold for a numeric one
// (as its text with a point, also when it was written with the system's
// decimal separator). Raises DatasetError when the value cannot be
// converted ("'abc' не является целым числом").
void CoerceToFieldType(QVariant& v, int type);
QVariant CoercedToFieldType(QVariant v, int type);

// Round(value * 10^4) / 10^4, halves away from zero.
double RoundCurrency(double value);

// Numbers a double cannot hold. A numeric (BCD, FMTBcd) field keeps such a
// value as it was given (an integer, or the text of a decimal number), never
// rounded; the other numeric types convert as usual.
//   IsDecimalText: "-12.50", "3e5", ".5" and the like (spaces around allowed).
//   DoubleHoldsDecimal: the text is a decimal number that a double holds
//   exactly (the double's shortest text spells the same number).
//   DoubleHoldsInteger: the integer converts to a double and back unchanged.
bool IsDecimalText(QStringView text);
bool DoubleHoldsDecimal(QStringView text);
bool DoubleHoldsInteger(qlonglong n);
// A text of a decimal number that a double cannot hold exactly (what a
// numeric field keeps in place of a rounded number).
bool IsInexactDecimal(const QVariant& v);

// Conversions used by field and parameter accessors. Null gives the empty
// text, 0, 0.0, an invalid date-time, false and empty bytes; a value that
// cannot be converted raises DatasetError. A text reads as a real the way
// StrToFloat reads it: with the system's decimal separator, or with a point
// (base/numbertext.h); group separators are no part of a number, and where
// the locale groups with a point a text whose points stand where groups
// stand ("1.500" under de_DE) is refused. A
// date-time reads as a number, and a number as a date-time, as a script
// holds it (ScriptDays, datetimevalues.h).
QString VariantToText(const QVariant& v);
qlonglong VariantToInteger(const QVariant& v);
double VariantToFloat(const QVariant& v);
QDateTime VariantToDateTime(const QVariant& v);
bool VariantToBoolean(const QVariant& v);
QByteArray VariantToBytes(const QVariant& v);

// Text and bytes meet where a blob is read as text or a memo as bytes.
// Text whose characters all lie in 0..255 maps character c to byte c, so
// binary data round-trips; other text (Cyrillic, say) is written as UTF-8.
// Bytes read back as UTF-8 when they are valid UTF-8 that needs it (a
// character above 255), otherwise byte b becomes character b.
QByteArray TextToBytes(const QString& text);
QString BytesToText(const QByteArray& bytes);

}  // namespace tamsel::dataset
