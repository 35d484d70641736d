// The cube's classification of its data set's fields (the dimension map),
// its options and the data set's field list as last read.
#pragma once

#include "olap/engine/dimension.h"
#include "platform/dataset/dataset.h"

#include <QString>
#include <memory>
#include <vector>

namespace tamsel::olap {

class THierCube;
class TDimSums;

enum TDimSumType : quint8 { dsUnknown = 0, dsDimension = 1, dsSummary = 2 };
// What a build does with a fact row whose value a lookup table lacks.
enum TLookupHasntTheValue : quint8 { lvIgnoreSumValue = 0, lvException = 1 };

// One field of the data set: unused, a dimension or a fact source, and for
// a dimension the lookup table that lists its members (key column, caption
// column, parent-key column for a hierarchy).
class TDimSum {
public:
    explicit TDimSum(TDimSums* owner) : owner_(owner) {}

    QString BaseFieldName;
    int BaseFieldType = dataset::ftUnknown;
    QString DisplayName;
    TDimSumType DimSumType = dsUnknown;
    TDimGroup DimGroup = dgRow;
    QString ID_Field;
    QString Name_Field;
    QString ParentID_Field;

    dataset::TDataSet* LookupDataSet() const { return lookup_; }
    // Registers the cube for the table's free notification; null also
    // clears the three lookup column names.
    void SetLookupDataSet(dataset::TDataSet* value);
    // Copies all nine values, the lookup table through its setter.
    void Assign(const TDimSum& source);
    int Index() const;

private:
    TDimSums* owner_;
    dataset::TDataSet* lookup_ = nullptr;
};

class TDimSums {
public:
    explicit TDimSums(THierCube* cube) : cube_(cube) {}

    THierCube* GetOwner() const { return cube_; }
    TDimSum* Add();
    int Count() const { return int(items_.size()); }
    TDimSum* Items(int i) const { return items_.at(size_t(i)).get(); }
    void Delete(int i);
    // Moves entry from to position to (the others close up); indices out
    // of range do nothing.
    void Move(int from, int to);
    void Clear() { items_.clear(); }
    int IndexOf(const TDimSum* item) const;
    // First entry whose field name equals name (ignoring case) and whose
    // field type equals type; -1 when none.
    int IndexOf(const QString& fieldName, int fieldType) const;
    TDimSum* FindByFieldName(const QString& fieldName) const;
    int DimensionCount() const;
    int SummaryCount() const;

private:
    THierCube* cube_;
    std::vector<std::unique_ptr<TDimSum>> items_;
};

class THierCubeOptions {
public:
    explicit THierCubeOptions(THierCube* cube) : cube_(cube) {}

    // The build runs inside the progress dialog.
    bool ShowProgressBar = true;
    TLookupHasntTheValue LookupHasntTheValue() const { return lookupHasntTheValue_; }
    bool UseStatisticFunctions() const { return useStatisticFunctions_; }
    // Both setters ignore a new value while the cube is active.
    void SetLookupHasntTheValue(TLookupHasntTheValue value);
    void SetUseStatisticFunctions(bool value);
    void Assign(const THierCubeOptions& source);

private:
    THierCube* cube_;
    TLookupHasntTheValue lookupHasntTheValue_ = lvException;
    bool useStatisticFunctions_ = true;
};

struct TSourceField {
    QString FieldName;
    QString DisplayName;
    int DataType = dataset::ftUnknown;
};

class TSourceFields {
public:
    void Add(const QString& fieldName, const QString& displayName, int dataType);
    void Clear() { items_.clear(); }
    int Count() const { return int(items_.size()); }
    const TSourceField& Items(int i) const { return items_.at(size_t(i)); }
    // First field whose name equals name (ignoring case) with that type; -1.
    int IndexOf(const QString& fieldName, int dataType) const;

private:
    std::vector<TSourceField> items_;
};

}  // namespace tamsel::olap
