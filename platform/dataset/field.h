// Field definitions and fields.
//
// A TFieldDef describes a column (name, type, size, required, kind); a
// dataset's TFieldDefs is the list it opens with or creates an in-memory
// dataset from. When a dataset opens it makes one TField per definition.
// A TField holds no value of its own: it reads and writes the dataset's
// current record (or its edit buffer), so a field object stays valid while
// the dataset moves. With no current record every field reads Null.
//
// Besides data fields (a result column each) a dataset may have computed
// fields: calculated ones, which its OnCalcFields handler fills, and lookup
// ones, whose value is the result field of the first record of another
// dataset (the lookup dataset) whose lookup key fields equal this record's
// key fields. Neither kind is written back nor may be written by callers.
#pragma once

#include "platform/dataset/fieldtypes.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QVariant>
#include <vector>

namespace tamsel::dataset {

class TDataSet;

enum class TFieldKind { fkData, fkCalculated, fkLookup };

struct TFieldDef {
    QString name;
    TFieldDataType dataType = ftUnknown;
    int size = 0;
    bool required = false;
    TFieldKind kind = TFieldKind::fkData;
    // The database's own type of the column the field reads, where the
    // layer knows it (a PostgreSQL type's OID); 0 otherwise.
    unsigned serverType = 0;
    // Lookup fields only ("A;B" lists pair up by position). The lookup
    // dataset is not owned; the dataset that holds the definition drops the
    // pointer when that dataset is destroyed.
    QString keyFields;
    TDataSet* lookupDataSet = nullptr;
    QString lookupKeyFields;
    QString lookupResultField;
};

// Ordered list of definitions; names are unique without regard to case.
class TFieldDefs {
public:
    int count() const { return int(defs_.size()); }
    const TFieldDef& at(int i) const { return defs_.at(size_t(i)); }
    TFieldDef& at(int i) { return defs_.at(size_t(i)); }
    // Adds a definition; raises DatasetError for an empty or duplicate name.
    TFieldDef& add(const QString& name, TFieldDataType type, int size = 0, bool required = false,
                   TFieldKind kind = TFieldKind::fkData);
    int indexOf(const QString& name) const;  // -1 when missing; case ignored
    void remove(int i) { defs_.erase(defs_.begin() + i); }  // i in range
    void clear() { defs_.clear(); }
    const std::vector<TFieldDef>& list() const { return defs_; }

private:
    std::vector<TFieldDef> defs_;
};

class TField {
public:
    TField(TDataSet* dataSet, int index, const TFieldDef& def);

    TDataSet* dataSet() const { return dataSet_; }
    int index() const { return index_; }         // 0-based position in the dataset
    const QString& fieldName() const { return def_.name; }
    TFieldDataType dataType() const { return def_.dataType; }
    int size() const { return def_.size; }
    bool required() const { return def_.required; }
    void setRequired(bool on) { def_.required = on; }
    TFieldKind fieldKind() const { return def_.kind; }
    bool isCalculated() const { return def_.kind == TFieldKind::fkCalculated; }
    bool isLookup() const { return def_.kind == TFieldKind::fkLookup; }
    // Calculated or lookup: a value the dataset computes, not a column.
    bool isComputed() const { return def_.kind != TFieldKind::fkData; }
    const QString& keyFields() const { return def_.keyFields; }
    TDataSet* lookupDataSet() const { return def_.lookupDataSet; }
    const QString& lookupKeyFields() const { return def_.lookupKeyFields; }
    const QString& lookupResultField() const { return def_.lookupResultField; }
    const TFieldDef& def() const { return def_; }

    // The field's own type setter: a field accepts a type that stores its
    // values the same way (Smallint -> Integer, String -> WideString, ...)
    // and ignores any other.
    void setDataType(int type);

    // Reading: the value of the current record (Null without one).
    QVariant value() const;
    bool isNull() const;
    QString asString() const;
    qlonglong asInteger() const;
    double asFloat() const;
    double asCurrency() const { return RoundCurrency(VariantToFloat(value())); }
    QDateTime asDateTime() const { return VariantToDateTime(value()); }
    bool asBoolean() const { return VariantToBoolean(value()); }
    QByteArray asBytes() const { return VariantToBytes(value()); }

    // Writing: the dataset must be in edit or insert state (or computing
    // calculated fields, for calculated fields only). The value is converted
    // to the field's type.
    void setValue(const QVariant& v);
    void clear() { setValue(QVariant()); }
    void setAsString(const QString& s) { setValue(s); }
    void setAsInteger(qlonglong n) { setValue(n); }
    void setAsFloat(double d) { setValue(d); }
    void setAsCurrency(double d) { setValue(RoundCurrency(d)); }
    void setAsDateTime(const QDateTime& dt) { setValue(dt); }
    void setAsBoolean(bool b) { setValue(b); }
    void setAsBytes(const QByteArray& bytes) { setValue(bytes); }

private:
    friend class TDataSet;
    TDataSet* dataSet_;
    int index_;
    TFieldDef def_;
};

}  // namespace tamsel::dataset
