/*
 * Implements the dimension map's entries and list, the cube options and the source field list.
 * TDimSums owns its entries through unique_ptr, so an entry's address stays the same while other
 * entries are added, moved or deleted. An entry reaches its cube only through its owning list.
 * Name lookups ignore case, and the option setters check the cube's Active state before storing
 * anything.
 */
#include "olap/engine/dimensionmap.h"

#include "olap/engine/hiercube.h"

namespace tamsel::olap {

namespace {
// Shared by the three field-name lookups below, so "Amount" and "AMOUNT" name the same field.
bool sameName(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }
}  // namespace

void TDimSum::SetLookupDataSet(dataset::TDataSet* value) {
    // Setting the same table again changes nothing: the cube is not asked to watch it again and
    // the column names are kept.
    if (value == lookup_)
        return;
    // Registration needs the whole chain from entry to list to cube; an entry whose list has no
    // cube stores the pointer without registering it.
    if (value && owner_ && owner_->GetOwner())
        owner_->GetOwner()->WatchDataSet(value);
    lookup_ = value;
    // The column names belong to a table, so removing the table clears them; switching to another
    // non-null table keeps the old names.
    if (!value) {
        ID_Field.clear();
        Name_Field.clear();
        ParentID_Field.clear();
    }
}

void TDimSum::Assign(const TDimSum& source) {
    BaseFieldName = source.BaseFieldName;
    BaseFieldType = source.BaseFieldType;
    DisplayName = source.DisplayName;
    DimSumType = source.DimSumType;
    DimGroup = source.DimGroup;
    // The setter registers the table with this entry's cube and clears the column names when
    // source has none, which is why the names are copied only after it, so source's names win.
    SetLookupDataSet(source.lookup_);
    ID_Field = source.ID_Field;
    Name_Field = source.Name_Field;
    ParentID_Field = source.ParentID_Field;
}

// Linear search through the owning list; -1 for an entry that has no owner.
int TDimSum::Index() const { return owner_ ? owner_->IndexOf(this) : -1; }

TDimSum* TDimSums::Add() {
    // The new entry starts as dsUnknown with default values at the end of the list; its pointer
    // stays valid until it is deleted or the list is cleared.
    items_.push_back(std::make_unique<TDimSum>(this));
    return items_.back().get();
}

void TDimSums::Delete(int i) { items_.erase(items_.begin() + i); }

void TDimSums::Move(int from, int to) {
    if (from < 0 || from >= Count() || to < 0 || to >= Count() || from == to)
        return;
    // Example: with A B C D, Move(0, 2) takes out A, leaving B C D, then inserts it at 2, giving B
    // C A D; to counts positions after the removal.
    auto item = std::move(items_[size_t(from)]);
    items_.erase(items_.begin() + from);
    items_.insert(items_.begin() + to, std::move(item));
}

int TDimSums::IndexOf(const TDimSum* item) const {
    for (int i = 0; i < Count(); ++i)
        if (items_[size_t(i)].get() == item)
            return i;
    return -1;
}

int TDimSums::IndexOf(const QString& fieldName, int fieldType) const {
    for (int i = 0; i < Count(); ++i)
        if (sameName(items_[size_t(i)]->BaseFieldName, fieldName) && items_[size_t(i)]->BaseFieldType == fieldType)
            return i;
    return -1;
}

// Unlike IndexOf, the field type is ignored; the first entry with the name wins, or null.
TDimSum* TDimSums::FindByFieldName(const QString& fieldName) const {
    for (const auto& item : items_)
        if (sameName(item->BaseFieldName, fieldName))
            return item.get();
    return nullptr;
}

int TDimSums::DimensionCount() const {
    // Each entry adds its comparison as 0 or 1; dsUnknown entries count in neither this total nor
    // SummaryCount.
    int n = 0;
    for (const auto& item : items_)
        n += item->DimSumType == dsDimension;
    return n;
}

int TDimSums::SummaryCount() const {
    int n = 0;
    for (const auto& item : items_)
        n += item->DimSumType == dsSummary;
    return n;
}

void THierCubeOptions::SetLookupHasntTheValue(TLookupHasntTheValue value) {
    if (cube_ && cube_->Active())
        return;
    lookupHasntTheValue_ = value;
}

void THierCubeOptions::SetUseStatisticFunctions(bool value) {
    if (cube_ && cube_->Active())
        return;
    useStatisticFunctions_ = value;
}

void THierCubeOptions::Assign(const THierCubeOptions& source) {
    // ShowProgressBar is assigned directly and changes even on an active cube, while the other two
    // keep their values there because their setters refuse.
    ShowProgressBar = source.ShowProgressBar;
    SetLookupHasntTheValue(source.lookupHasntTheValue_);
    SetUseStatisticFunctions(source.useStatisticFunctions_);
}

void TSourceFields::Add(const QString& fieldName, const QString& displayName, int dataType) {
    // Duplicates are not checked; IndexOf returns the first match.
    items_.push_back({fieldName, displayName, dataType});
}

int TSourceFields::IndexOf(const QString& fieldName, int dataType) const {
    for (int i = 0; i < Count(); ++i)
        if (sameName(items_[size_t(i)].FieldName, fieldName) && items_[size_t(i)].DataType == dataType)
            return i;
    return -1;
}

}  // namespace tamsel::olap
