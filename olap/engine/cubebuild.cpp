// The cube build: dimensions and facts from the dimension map, members and
// hierarchies from lookup tables, then one pass over the data set that
// makes the fact table.
//
// Members of dimensions without a lookup table are collected during the
// pass as raw values per record (an id of the distinct text for string
// dimensions, the key for integer ones) and numbered only after it: the
// distinct values are sorted once into member order and every record gets
// its member index. The result is the same as keeping the member set sorted
// during the pass, at the cost of one sort instead of one sorted insertion
// per new value.
//
// The tables and the fact table grow with the data: every row read is a safe
// point of the memory reserve (base/memoryreserve.h), where memory that ran
// out during the row before fails the build with std::bad_alloc.
#include "base/memoryreserve.h"
#include "olap/engine/cubeerrors.h"
#include "olap/engine/cubeprogress.h"
#include "olap/engine/hiercube.h"
#include "olap/engine/memberorder.h"

#include <QHash>
#include <algorithm>
#include <numeric>
#include <optional>
#include <set>

namespace tamsel::olap {

namespace {

using dataset::TDataSet;
using dataset::TField;

// Field types a dimension can be built from: texts become string
// dimensions, numbers and Booleans integer ones.
bool isDimensionType(int type) {
    using namespace dataset;
    if (IsStringType(type))
        return true;
    switch (type) {
    case ftUnknown: case ftSmallint: case ftInteger: case ftWord: case ftAutoInc: case ftLargeint:
    case ftBoolean: case ftFloat: case ftCurrency: case ftBCD: case ftFMTBcd:
        return true;
    default:
        return false;
    }
}

// The member key of an integer dimension's value: NULL is the null member;
// other values must fit the 32-bit keys (the smallest 32-bit number stands
// for NULL).
qint32 memberKeyOf(const TField& field, const TDimension& dimension) {
    if (field.isNull())
        return kNullMemberKey;
    const qlonglong n = field.asInteger();
    if (n <= qlonglong(kNullMemberKey) || n > qlonglong(INT32_MAX))
        throw ECubeError(QStringLiteral("Значение измерения не помещается в 32-битный ключ члена\r\n"
                                        "Измерение: %1\r\nЗначение: %2")
                             .arg(dimension.DisplayName)
                             .arg(n));
    return qint32(n);
}

void step(TCubeProgress* progress) {
    if (progress && progress->Step() == -1)
        throw EUserCanceledError(CancelledMessage());
}

void startProgress(TCubeProgress* progress, TDataSet& ds, const QString& caption) {
    if (!progress)
        return;
    if (progress->UseProgressBar())
        progress->SetMax(ds.recordCount());
    else
        progress->SetStep(100);
    progress->SetProgressFormat(QStringLiteral("Прочитано строк: %.0n"));
    progress->SetCaption(caption);
}

void setKeys(TDimension& d, const std::vector<qint32>& keys) {
    TIntegerArray& values = d.IntegerValues();
    values.Clear();
    values.SetCount(int(keys.size()));
    std::copy(keys.begin(), keys.end(), values.items());
}

std::vector<qint32> indexKeys(int n) {
    std::vector<qint32> keys(static_cast<size_t>(n));
    std::iota(keys.begin(), keys.end(), 0);
    return keys;
}

// Lowest position of a key in a sorted vector (the key is known present).
int positionOf(const std::vector<qint32>& keys, qint32 key) {
    return int(std::lower_bound(keys.begin(), keys.end(), key) - keys.begin());
}

}  // namespace

void THierCube::rewind(TDataSet& ds) {
    if (RewindDataSet) {
        RewindDataSet(ds);
        return;
    }
    if (!ds.active())
        ds.open();
    else
        ds.first();
}

void THierCube::CreateDimensions() {
    if (DimensionMap.Count() == 0)
        throw ECubeError(CubeMessage(2));
    if (DimensionMap.DimensionCount() == 0)
        throw ECubeError(CubeMessage(3));
    if (DimensionMap.SummaryCount() == 0)
        throw ECubeError(CubeMessage(4));
    for (int i = 0; i < DimensionMap.Count(); ++i) {
        const TDimSum* e = DimensionMap.Items(i);
        if (e->DimSumType == dsDimension) {
            if (!isDimensionType(e->BaseFieldType))
                throw ECubeError(CubeMessageArg(22, dataset::FieldTypeName(e->BaseFieldType)));
            auto d = std::make_unique<TDimension>(e->BaseFieldType);
            d->FieldName = e->BaseFieldName;
            d->DisplayName = e->DisplayName;
            d->DimGroup = e->DimGroup;
            d->DimSumIndex = i;
            Cache.Dimensions->push_back(std::move(d));
        } else if (e->DimSumType == dsSummary) {
            auto s = std::make_unique<TSummary>(ValueKindOfFieldType(e->BaseFieldType));
            s->FieldName = e->BaseFieldName;
            s->DisplayName = e->DisplayName;
            s->FieldType = quint8(e->BaseFieldType);
            s->DimSumIndex = i;
            Cache.Summaries->push_back(std::move(s));
        }
    }
}

void THierCube::LoadLookup(TDimension& dimension) {
    dimension.ClearValues();
    dimension.MembersLoaded = false;
    if (dimension.DimSumIndex < 0 || dimension.DimSumIndex >= DimensionMap.Count())
        return;
    const TDimSum* entry = DimensionMap.Items(dimension.DimSumIndex);
    TDataSet* lookup = entry->LookupDataSet();
    if (!lookup)
        return;

    const bool wasOpen = lookup->active();
    // The table is closed again unless it was open; a table freed while the
    // build processed events is left alone.
    struct Restore {
        const std::set<TDataSet*>& alive;
        TDataSet* ds;
        bool wasOpen;
        ~Restore() {
            if (!wasOpen && alive.count(ds) && ds->active()) {
                try {
                    ds->close();
                } catch (...) {
                }
            }
        }
    } restore{watched_, lookup, wasOpen};
    rewind(*lookup);
    if (!wasOpen && lookup->eof())
        throw ECubeError(CubeMessageArg(10, lookup->name));
    const TField* idField = entry->ID_Field.isEmpty() ? nullptr : lookup->findField(entry->ID_Field);
    if (!idField)
        throw ECubeError(CubeMessageArg(9, lookup->name, entry->ID_Field));
    const TField* nameField = entry->Name_Field.isEmpty() ? nullptr : lookup->findField(entry->Name_Field);
    const TField* parentField =
        entry->ParentID_Field.isEmpty() ? nullptr : lookup->findField(entry->ParentID_Field);

    dimension.Captions.reset();
    dimension.Parents.reset();
    dimension.Levels.reset();
    dimension.LeafCounts.reset();
    dimension.Roots.reset();
    dimension.Children.reset();
    dimension.StringValues.reset();
    dimension.HierarchyBuilt = false;
    dimension.MaxLevel = 0;

    TCubeProgress* progress = Cache.ProgressDialog;
    startProgress(progress, *lookup,
                  QStringLiteral("Чтение связанной таблицы (%1)").arg(entry->DisplayName));

    // Every lookup row in order; a repeated id keeps its first row.
    QStringList textIds;
    std::vector<qint32> keys;
    QStringList names;
    std::vector<std::optional<QString>> parentTexts;
    std::vector<std::optional<qint32>> parentKeys;
    while (!lookup->eof()) {
        base::CheckMemoryReserve();
        if (dimension.IsString) {
            textIds << idField->asString();
            if (parentField)
                parentTexts.push_back(parentField->isNull() ? std::nullopt
                                                            : std::optional<QString>(parentField->asString()));
        } else {
            keys.push_back(memberKeyOf(*idField, dimension));
            if (parentField)
                parentKeys.push_back(parentField->isNull() ? std::nullopt
                                                           : std::optional<qint32>(memberKeyOf(*parentField, dimension)));
        }
        if (nameField)
            names << nameField->asString();
        step(progress);
        // Events processed during the step may have freed the table.
        if (!watched_.count(lookup))
            throw ECubeError(CubeMessage(8));
        lookup->next();
    }

    // rowOfMember[m]: the first row that names member m.
    std::vector<int> rowOfMember;
    std::vector<qint32> memberKeys;
    if (dimension.IsString) {
        std::vector<int> slotOf;
        dimension.StringValues = std::make_unique<QStringList>(SortMembers(textIds, slotOf));
        rowOfMember.assign(size_t(dimension.StringValues->size()), -1);
        for (int row = 0; row < int(slotOf.size()); ++row)
            if (rowOfMember[size_t(slotOf[size_t(row)])] < 0)
                rowOfMember[size_t(slotOf[size_t(row)])] = row;
        memberKeys = indexKeys(int(dimension.StringValues->size()));
    } else {
        std::vector<int> rows(keys.size());
        std::iota(rows.begin(), rows.end(), 0);
        std::stable_sort(rows.begin(), rows.end(), [&](int a, int b) { return keys[size_t(a)] < keys[size_t(b)]; });
        for (int row : rows) {
            if (!memberKeys.empty() && memberKeys.back() == keys[size_t(row)])
                continue;
            memberKeys.push_back(keys[size_t(row)]);
            rowOfMember.push_back(row);
        }
    }
    setKeys(dimension, memberKeys);
    const int n = int(memberKeys.size());
    if (nameField) {
        dimension.Captions = std::make_unique<QStringList>();
        dimension.Captions->reserve(n);
        for (int m = 0; m < n; ++m)
            *dimension.Captions << names[rowOfMember[size_t(m)]];
    }
    if (parentField) {
        dimension.Parents = std::make_unique<TIntegerArray>();
        dimension.Parents->SetCount(n);
        for (int m = 0; m < n; ++m) {
            const int row = rowOfMember[size_t(m)];
            int parent = -1;
            if (dimension.IsString) {
                if (parentTexts[size_t(row)])
                    parent = FindMember(*dimension.StringValues, *parentTexts[size_t(row)]);
            } else if (parentKeys[size_t(row)]) {
                parent = dimension.IndexOfKey(*parentKeys[size_t(row)]);
            }
            dimension.Parents->items()[m] = parent;
        }
        dimension.Levels = std::make_unique<TIntegerArray>();
        dimension.Levels->SetCount(n);
        dimension.Levels->Fill(-1);
        dimension.BuildHierarchy(lookup->name.isEmpty() ? entry->DisplayName : lookup->name);
    }
    dimension.MembersLoaded = true;
}

void THierCube::BuildFactTable() {
    base::TMemoryReserveScope reserve;
    if (Cache.SummaryCount() == 0)
        throw ECubeError(CubeMessage(4));
    if (Cache.DimensionCount() == 0)
        throw ECubeError(CubeMessage(3));
    factTable_.reset();
    if (!dataSet_)
        throw ECubeError(CubeMessage(18));
    TDataSet& ds = *dataSet_;
    const bool wasOpen = ds.active();
    try {
        rewind(ds);
    } catch (const std::exception&) {
        // A data set that could not be opened is a lost connection; one
        // that was open keeps its own error.
        if (!wasOpen)
            throw ECubeError(CubeMessage(1));
        throw;
    }
    if (!ds.active())
        throw ECubeError(CubeMessage(1));
    const int dimCount = Cache.DimensionCount();
    const int factCount = Cache.SummaryCount();
    std::vector<const TField*> dimFields, factFields;
    for (int i = 0; i < dimCount; ++i)
        dimFields.push_back(&ds.fieldByName(Cache.GetDimension(i)->FieldName));
    for (int j = 0; j < factCount; ++j)
        factFields.push_back(&ds.fieldByName((*Cache.Summaries)[size_t(j)]->FieldName));

    TCubeProgress* progress = Cache.ProgressDialog;
    startProgress(progress, ds, QStringLiteral("Чтение таблицы фактов"));

    // Raw values of the dimensions without a lookup table.
    struct Raw {
        std::vector<qint32> values;       // per record: text id or key
        std::vector<qint32> seenKeys;     // integer dimensions: every key met
        QHash<QString, qint32> textIds;   // string dimensions: distinct texts
        QStringList texts;                // in the order met
    };
    std::vector<Raw> raw(static_cast<size_t>(dimCount));
    // Lookup string dimensions: positions of texts already looked up.
    std::vector<QHash<QString, int>> lookupCache(static_cast<size_t>(dimCount));

    auto table = std::make_unique<TFactTable>(dimCount, factCount);
    const int expected = ds.recordCount();
    if (expected > 0)
        table->SetCapacity(std::min(expected, table->MaxCount()));
    for (int i = 0; i < dimCount; ++i)
        if (!Cache.GetDimension(i)->MembersLoaded)
            raw[size_t(i)].values.reserve(size_t(expected));

    const bool ignoreMissing = Options.LookupHasntTheValue() == lvIgnoreSumValue;
    while (!ds.eof()) {
        base::CheckMemoryReserve();
        table->Append();
        const int row = table->Cursor();
        bool accept = true;
        int rawDims = 0;  // dimensions before the rejecting one that got a raw value
        for (int i = 0; i < dimCount && accept; ++i) {
            TDimension& d = *Cache.GetDimension(i);
            const TField& f = *dimFields[size_t(i)];
            if (d.MembersLoaded) {
                int pos;
                qint32 key = 0;
                QString text;
                if (d.IsString) {
                    text = f.asString();
                    auto& cache = lookupCache[size_t(i)];
                    const auto it = cache.constFind(text);
                    pos = it != cache.constEnd() ? it.value()
                                                 : *cache.insert(text, FindMember(*d.StringValues, text));
                } else {
                    key = memberKeyOf(f, d);
                    pos = d.IndexOfKey(key);
                }
                if (pos < 0) {
                    if (ignoreMissing) {
                        accept = false;
                        break;
                    }
                    throw ELookupHasntTheValueError(
                        QStringLiteral("The Lookup table hasn't the value found in data source. \r\n"
                                       "The dimension: %1\r\nThe dimension value: %2")
                            .arg(d.DisplayName, d.IsString ? text : QString::number(key)));
                }
                table->SetDimAt(row, i, pos);
            } else {
                Raw& r = raw[size_t(i)];
                if (d.IsString) {
                    const QString text = f.asString();
                    auto it = r.textIds.constFind(text);
                    if (it == r.textIds.constEnd()) {
                        it = r.textIds.insert(text, qint32(r.texts.size()));
                        r.texts << text;
                    }
                    r.values.push_back(it.value());
                } else {
                    const qint32 key = memberKeyOf(f, d);
                    r.values.push_back(key);
                    r.seenKeys.push_back(key);
                }
                ++rawDims;
            }
        }
        if (accept) {
            for (int j = 0; j < factCount; ++j) {
                const TField& f = *factFields[size_t(j)];
                if (!f.isNull())
                    table->SetValue(j, f.asFloat());
            }
        } else {
            // The row leaves nothing but the members it already added.
            table->SetCount(table->Count() - 1);
            for (int i = 0; i < dimCount && rawDims > 0; ++i)
                if (!Cache.GetDimension(i)->MembersLoaded) {
                    raw[size_t(i)].values.pop_back();
                    --rawDims;
                }
        }
        step(progress);
        // Events processed during the step may have freed the data set.
        if (dataSet_ != &ds)
            throw ECubeError(CubeMessage(18));
        ds.next();
    }

    for (int i = 0; i < dimCount; ++i) {
        TDimension& d = *Cache.GetDimension(i);
        if (d.MembersLoaded)
            continue;
        Raw& r = raw[size_t(i)];
        const int records = table->Count();
        if (d.IsString) {
            std::vector<int> slotOf;
            d.Captions = std::make_unique<QStringList>(SortMembers(r.texts, slotOf));
            setKeys(d, indexKeys(int(d.Captions->size())));
            for (int rec = 0; rec < records; ++rec)
                table->SetDimAt(rec, i, slotOf[size_t(r.values[size_t(rec)])]);
        } else {
            std::vector<qint32>& keys = r.seenKeys;
            std::sort(keys.begin(), keys.end());
            keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
            setKeys(d, keys);
            for (int rec = 0; rec < records; ++rec)
                table->SetDimAt(rec, i, positionOf(keys, r.values[size_t(rec)]));
        }
        d.MembersLoaded = true;
    }
    factTable_ = std::move(table);
}

}  // namespace tamsel::olap
