/*
 * Binds a parsed cube definition to a cube and its pivot view. ApplyCubeDefinition closes the
 * cube, installs RewindForCube as the way the cube rewinds its data sets, and makes the main SQL
 * object's data set the cube's source. It then binds the definition's fields as dimensions or fact
 * sources and adds its facts to the view. Helpers in the anonymous namespace raise ECubeError for
 * a missing source or field, and place keeps each group's dimensions in the order of the text.
 */
#include "olap/cubedefapply.h"

#include "data/datamd.h"
#include "data/sqlobject.h"
#include "data/sqlobjectexec.h"
#include "olap/engine/gridinfo.h"
#include "olap/engine/hiercube.h"

#include <array>

namespace tamsel::olap {

namespace {

// Only the first data source with IsMain 1 is tried: when no SQL object has its name, the search
// ends with an error and does not go on to a later main source.
dataset::TDataSet* mainDataSet(const TCubeDefinition& d) {
    for (const TCubeDataSourceDef& s : d.DataSources) {
        if (s.IsMain != 1)
            continue;
        if (dataset::TDataSet* ds = data::DataMd().FindSQLDataSet(s.Name))
            return ds;
        throw ECubeError(QStringLiteral("Основной источник данных не найден: ") + s.Key);
    }
    throw ECubeError(QStringLiteral("Основной источник данных не найден."));
}

[[noreturn]] void missingField(const QString& name) {
    throw ECubeError(QStringLiteral("Поле не найдено в основном источнике данных: ") + name);
}

// Puts entry right after the entry of its group placed before it, or at
// the front of the map for the first of its group, so that every group
// keeps the order of the text however the groups interleave.
void place(TDimSums& map, TDimSum* entry, TDimSum* previous) {
    // An entry that is its own predecessor stays where it is, because the index arithmetic below
    // needs two distinct entries.
    if (entry == previous)
        return;
    const int from = map.IndexOf(entry);
    int to = 0;
    if (previous) {
        const int p = map.IndexOf(previous);
        // With the entry taken out before it is inserted, an entry before its predecessor goes to
        // p and one after it goes to p + 1. In [A,B,C,D], placing A after C gives to = 2 and
        // [B,C,A,D], and placing D after A gives to = 1 and [A,D,B,C].
        to = from < p ? p : p + 1;
    }
    map.Move(from, to);
}

void applyFields(const TCubeDefinition& d, THierCube& cube) {
    // Starts null, so the first dimension of each group goes to the front of the map.
    std::array<TDimSum*, 3> lastOfGroup{};  // by TDimGroup
    for (const TCubeFieldDef& f : d.Fields) {
        TDimSum* entry = nullptr;
        switch (f.VidField) {
        case frFilter:
        case frRow:
        case frColumn: {
            const TDimGroup group = f.VidField == frFilter ? dgPage : f.VidField == frRow ? dgRow : dgCol;
            entry = cube.UseFieldAsDimension(f.FieldName, group);
            if (!entry)
                missingField(f.FieldName);
            place(cube.DimensionMap, entry, lastOfGroup[size_t(group)]);
            lastOfGroup[size_t(group)] = entry;
            // A look-up name that names no SQL object is ignored, and the dimension gets no
            // look-up fields.
            if (!f.LookupDbName.isEmpty()) {
                if (dataset::TDataSet* lookup = data::DataMd().FindSQLDataSet(f.LookupDbName)) {
                    entry->SetLookupDataSet(lookup);
                    entry->ID_Field = f.LookupId;
                    entry->Name_Field = f.LookupName;
                    entry->ParentID_Field = f.LookupIdParent;
                }
            }
            break;
        }
        case frFact:
            entry = cube.UseFieldAsSummary(f.FieldName);
            if (!entry)
                missingField(f.FieldName);
            break;
        // Fields with any other role get neither a display name nor a type.
        default: continue;
        }
        entry->DisplayName = f.TitleOr(entry->BaseFieldName);
        entry->BaseFieldType = data::TDataMd::FieldTypeFromName(f.TypeField);
    }
}

void applyFacts(const TCubeDefinition& d, TGridInfo& view) {
    for (const TCubeFactDef& fact : d.Facts) {
        // Every fact is added, even one that lists no functions.
        TSummaryInfo* info = view.SummarySettings().AddSummary(fact.Caption, fact.Formula);
        if (!fact.IsUser)
            info->FieldName = fact.Name;
        // min(1, size) gives 0 for a user fact that lists no functions, so no index past the end
        // is read.
        const size_t functions = fact.IsUser ? std::min<size_t>(1, fact.Functions.size()) : fact.Functions.size();
        for (size_t i = 0; i < functions; ++i) {
            // Functions and sub-functions are reached by the indices in the text; any switch the
            // text does not list keeps its default.
            TFunctionInfo& function = info->Function(fact.Functions[i].Index);
            for (const TCubeSubFormatDef& s : fact.Functions[i].SubFunctions) {
                TSubFunctionInfo& sub = function.SubFunction(s.Index);
                sub.Visible = true;
                sub.FormatString = s.Format;
            }
        }
    }
}

// The SQL object whose data set this is, or -1.
int sqlObjectOf(const dataset::TDataSet& ds) {
    // The tag counts as an SQL object handle only when that object's own data set is this one; any
    // other data set is treated as plain, whatever its tag.
    const data::TSQLObject* o = data::SQLObjectOrNull(ds.tag);
    return o && &o->DataSet == &ds ? ds.tag : -1;
}

}  // namespace

void RewindForCube(dataset::TDataSet& ds) {
    const int handle = sqlObjectOf(ds);
    // An SQL object goes through SQLRewind whether it is open or not; a plain data set is opened
    // when closed, else moved to its first record.
    if (handle >= 0) {
        data::SQLRewind(handle);
    } else if (!ds.active()) {
        ds.open();
    } else {
        ds.first();
    }
}

void ApplyCubeDefinition(const TCubeDefinition& definition, THierCube& cube, TGridInfo& view) {
    cube.SetActive(false);
    cube.ActivateFromFile = false;
    cube.RewindDataSet = RewindForCube;
    dataset::TDataSet* main = mainDataSet(definition);
    cube.SetDataSet(main);
    // Opened here, the data set stays open for the build, which reads its
    // rows once (the field list alone would open and close it again); the
    // build leaves it open.
    if (!main->active())
        RewindForCube(*main);
    // The map must match the data set's fields before applyFields looks field names up in it; the
    // facts go to the view only after every field is bound.
    cube.UpdateDimensionMap();
    applyFields(definition, cube);
    applyFacts(definition, view);
}

// The text is parsed before the call, so a text that cannot be read raises before the cube is
// touched.
void ApplyCubeDefinition(const QString& text, THierCube& cube, TGridInfo& view) {
    ApplyCubeDefinition(ReadCubeDefinition(text), cube, view);
}

}  // namespace tamsel::olap
