// A typed array chosen by a value kind (the variant type code of the field
// the values come from): 2 and 3 give an integer array, 4 and 5 a double
// array, 6 a currency array; any other kind raises EUnsupportedTypeError
// "Неподдерживаемый тип данных: <kind name>".
#pragma once

#include "olap/engine/typedarrays.h"

#include <QString>
#include <QVariant>
#include <memory>

namespace tamsel::olap {

enum TValueKind : qint32 {
    vkEmpty = 0,
    vkNull = 1,
    vkSmallint = 2,
    vkInteger = 3,
    vkSingle = 4,
    vkDouble = 5,
    vkCurrency = 6,
    vkDate = 7,
    vkOleStr = 8,
    vkBoolean = 11,
    vkVariant = 12,
    vkString = 256,
};

// The name of a value kind ("Empty", "Null", ..., "Unknown").
QString ValueKindName(qint32 kind);
// The value kind of a field type (the field types of platform/dataset),
// as the build maps a fact's field.
qint32 ValueKindOfFieldType(int fieldType);

class TCustomArray {
public:
    explicit TCustomArray(qint32 valueKind);
    virtual ~TCustomArray();
    TCustomArray(const TCustomArray&) = delete;
    TCustomArray& operator=(const TCustomArray&) = delete;

    qint32 ValueKind() const { return valueKind_; }
    TBaseArray& Values() { return *values_; }
    const TBaseArray& Values() const { return *values_; }
    bool IsIntegerKind() const { return valueKind_ == vkSmallint || valueKind_ == vkInteger; }

    // v converted to the kind's item type and looked up with IndexOf; -1
    // when absent or not convertible.
    int IndexOfValue(const QVariant& v) const;
    void SetSorted(int mode) { values_->Sorted = mode == 1; }
    void SetDuplicates(TDuplicates d) { values_->Duplicates = d; }
    int GetCount() const { return values_->Count(); }
    int GetCapacity() const { return values_->Capacity(); }
    virtual void SetCapacity(int n) { values_->SetCapacity(n); }
    virtual void DeleteItem(int i) { values_->Delete(i); }
    void ClearValues() { values_->Clear(); }
    // Integer kinds only.
    int AddInteger(qint32 v);
    qint32 GetInteger(int i) const;
    const TIntegerArray& IntegerValues() const;
    TIntegerArray& IntegerValues();

    // The value array object of the cube stream (opener 0x1000): the kind,
    // then the typed array behind it.
    void WriteValueArray(TChunkWriter& w) const;
    // Reads a value array object; the kind read replaces this one's kind and
    // array (EUnsupportedTypeError for a kind without an array).
    void ReadValueArray(TChunkReader& r);

private:
    static std::unique_ptr<TBaseArray> makeArray(qint32 kind);

    qint32 valueKind_;
    std::unique_ptr<TBaseArray> values_;
};

}  // namespace tamsel::olap
