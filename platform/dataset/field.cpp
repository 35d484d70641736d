// Field definitions and the field accessors that do not read cells.
#include "platform/dataset/field.h"

#include "platform/dataset/dataset.h"

namespace tamsel::dataset {

// The name is trimmed before any check, so an empty name raises before the duplicate test, and an
// unknown type raises only once the name has passed. The definition is appended at the end; the
// returned reference lasts only until a later add makes the vector grow.
TFieldDef& TFieldDefs::add(const QString& name, TFieldDataType type, int size, bool required, TFieldKind kind) {
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty()) throw DatasetError(QStringLiteral("Field name missing"));
    if (indexOf(trimmed) >= 0) throw DatasetError(QStringLiteral("Duplicate field name '%1'").arg(trimmed));
    if (!IsValidFieldType(type)) throw DatasetError(QStringLiteral("Field '%1' has an unknown type %2").arg(trimmed).arg(int(type)));
    TFieldDef& def = defs_.emplace_back();
    def.name = trimmed;
    def.dataType = type;
    def.size = size;
    def.required = required;
    def.kind = kind;
    return def;
}

// A linear scan over the trimmed name with case ignored, so " id" and "ID" find the same
// definition.
int TFieldDefs::indexOf(const QString& name) const {
    const QString n = name.trimmed();
    for (size_t i = 0; i < defs_.size(); ++i)
        if (defs_[i].name.compare(n, Qt::CaseInsensitive) == 0) return int(i);
    return -1;
}

TField::TField(TDataSet* dataSet, int index, const TFieldDef& def) : dataSet_(dataSet), index_(index), def_(def) {}

// The type changes only when the current type and the new one map to the same valid storage type:
// Smallint to Integer (both int) passes, Integer to Float (int against double) is dropped without
// notice, and a field whose current type has no storage type never changes.
void TField::setDataType(int type) {
    if (!IsValidFieldType(type)) return;
    const QMetaType mine = FieldStorageType(def_.dataType);
    const QMetaType theirs = FieldStorageType(type);
    if (!mine.isValid() || mine != theirs) return;
    def_.dataType = TFieldDataType(type);
}

void TField::setValue(const QVariant& v) { dataSet_->setFieldValue(index_, v); }

}  // namespace tamsel::dataset
