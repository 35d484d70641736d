/*
 * Maps value kinds to names and dataset field types to value kinds, and implements TCustomArray,
 * which owns one typed array that makeArray picks from its kind. Lookups convert a QVariant to the
 * array's item type before searching. The integer accessors check the kind first. The stream pair
 * writes the kind ahead of the array, so a reader can build the right array type before reading
 * its items.
 */
#include "olap/engine/customarray.h"

#include "olap/engine/cubeerrors.h"
#include "platform/dataset/fieldtypes.h"

#include <cmath>

namespace tamsel::olap {

namespace {
// Tags of the value array object: the opener and closer frame it, and the kind item comes before
// the typed array's own data.
constexpr qint32 kCustomOpener = 0x1000;
constexpr qint32 kKind = 0x1001;
constexpr qint32 kCustomCloser = 0x1FFF;
}  // namespace

QString ValueKindName(qint32 kind) {
    switch (kind) {
    case 0: return QStringLiteral("Empty");
    case 1: return QStringLiteral("Null");
    case 7: return QStringLiteral("Date");
    case 8: return QStringLiteral("OleStr");
    case 9: return QStringLiteral("Dispatch");
    case 10: return QStringLiteral("Error");
    case 11: return QStringLiteral("Boolean");
    case 12: return QStringLiteral("Variant");
    case 17: return QStringLiteral("Byte");
    case 72: return QStringLiteral("StrArg");
    case 256: return QStringLiteral("String");
    case 4095: return QStringLiteral("TypeMask");
    case 8192: return QStringLiteral("Array");
    case 16384: return QStringLiteral("ByRef");
    default: return QStringLiteral("Unknown");
    }
}

// Field types without a case get vkEmpty, which makeArray rejects, so a TSummary of such a field
// cannot be constructed.
qint32 ValueKindOfFieldType(int fieldType) {
    using namespace tamsel::dataset;
    switch (fieldType) {
    case ftSmallint: return vkSmallint;
    case ftInteger: case ftWord: case ftAutoInc: return vkInteger;
    case ftFloat: return vkDouble;
    // Integers wider than 32 bits are summed as doubles.
    case ftLargeint: return vkDouble;
    case ftCurrency: case ftBCD: case ftFMTBcd: return vkCurrency;
    case ftBoolean: return vkBoolean;
    case ftDate: case ftTime: case ftDateTime: case ftTimeStamp: return vkDate;
    case ftString: case ftFixedChar: case ftMemo: case ftFmtMemo: case ftGuid: return vkString;
    case ftWideString: return vkOleStr;
    case ftVariant: return vkVariant;
    default: return vkEmpty;
    }
}

// Smallint and integer share one 32-bit integer array, and single and double share one double
// array; every other kind, vkEmpty included, throws.
std::unique_ptr<TBaseArray> TCustomArray::makeArray(qint32 kind) {
    switch (kind) {
    case vkSmallint: case vkInteger: return std::make_unique<TIntegerArray>();
    case vkSingle: case vkDouble: return std::make_unique<TDoubleArray>();
    case vkCurrency: return std::make_unique<TCurrencyArray>();
    default:
        throw EUnsupportedTypeError(QStringLiteral("Неподдерживаемый тип данных: %1").arg(ValueKindName(kind)));
    }
}

TCustomArray::TCustomArray(qint32 valueKind) : valueKind_(valueKind), values_(makeArray(valueKind)) {}

TCustomArray::~TCustomArray() = default;

int TCustomArray::IndexOfValue(const QVariant& v) const {
    if (!v.isValid() || v.isNull())
        return -1;
    bool ok = false;
    if (IsIntegerKind()) {
        const qlonglong n = v.toLongLong(&ok);
        // A value outside the 32-bit range can't be a key, so it is reported absent rather than
        // truncated.
        if (!ok || n < INT_MIN || n > INT_MAX)
            return -1;
        return static_cast<const TIntegerArray&>(*values_).IndexOf(qint32(n));
    }
    const double d = v.toDouble(&ok);
    if (!ok)
        return -1;
    if (valueKind_ == vkCurrency) {
        // Currency items are stored as integers scaled by 10000, so 1.23456 gives round(12345.6) =
        // 12346. A result that is not finite or lies beyond the qint64 range counts as absent.
        const double raw = std::round(d * 10000.0);
        if (!std::isfinite(raw) || std::fabs(raw) > 9.2e18)
            return -1;
        return static_cast<const TCurrencyArray&>(*values_).IndexOf(qint64(raw));
    }
    return static_cast<const TDoubleArray&>(*values_).IndexOf(d);
}

const TIntegerArray& TCustomArray::IntegerValues() const {
    if (!IsIntegerKind())
        throw EUnsupportedTypeError(QStringLiteral("Неподдерживаемый тип данных: %1").arg(ValueKindName(valueKind_)));
    return static_cast<const TIntegerArray&>(*values_);
}

TIntegerArray& TCustomArray::IntegerValues() {
    // Goes through the const overload, so the kind check and its exception live in one place.
    return const_cast<TIntegerArray&>(static_cast<const TCustomArray*>(this)->IntegerValues());
}

int TCustomArray::AddInteger(qint32 v) { return IntegerValues().Add(v); }

qint32 TCustomArray::GetInteger(int i) const { return IntegerValues().GetItem(i); }

void TCustomArray::WriteValueArray(TChunkWriter& w) const {
    w.writeInt32(kCustomOpener);
    w.int32Item(kKind, valueKind_);
    values_->WriteToStream(w);
    w.writeInt32(kCustomCloser);
}

void TCustomArray::ReadValueArray(TChunkReader& r) {
    // The new array is built and filled before the members change, so a throw from makeArray or
    // ReadFromStream leaves the previous kind and array in place.
    r.readObject(kCustomOpener, kCustomCloser, [&](qint32 tag) {
        if (tag != kKind)
            return false;
        const qint32 kind = r.int32Payload();
        auto values = makeArray(kind);
        values->ReadFromStream(r);
        valueKind_ = kind;
        values_ = std::move(values);
        return true;
    });
}

}  // namespace tamsel::olap
