// Built dimensions and facts of a cube, and the cache that holds them.
//
// A dimension's members are identified by their index: the position of the
// member's key in the dimension's value array (32-bit keys, ascending,
// without repeats). Integer dimensions use the field's values as keys;
// string dimensions use 0 .. n - 1 and keep the member texts in Captions
// (no lookup table) or StringValues (lookup table). A NULL integer value is
// a member of its own with the key kNullMemberKey, which sorts first and is
// shown empty.
//
// A hierarchy (from a lookup table's parent column) is kept as parent
// indices (-1 for a root), levels (1 + ancestors), roots, children lists in
// ascending member order and leaf counts. Every walk over it relies on the
// invariant that parent links form no cycle: the build refuses cyclic
// lookups and the file reader refuses cyclic or inconsistent links.
#pragma once

#include "olap/engine/customarray.h"

#include <QStringList>
#include <memory>
#include <vector>

namespace tamsel::olap {

class THierCube;
class TCubeProgress;

constexpr qint32 kNullMemberKey = INT32_MIN;
// "None" in integer references of the engine.
constexpr int kNone = -9999;

enum TDimGroup : quint8 { dgRow = 0, dgCol = 1, dgPage = 2, dgNone = 3 };

class TDimensionOrSummary : public TCustomArray {
public:
    explicit TDimensionOrSummary(qint32 valueKind) : TCustomArray(valueKind) {}

    qint32 DimSumIndex = kNone;  // index of the dimension-map entry
    QString FieldName;
    QString DisplayName;
    quint8 FieldType = 0;
    bool MembersLoaded = false;

    // The base record of the cube stream (opener 0x2000).
    void WriteBaseRecord(TChunkWriter& w) const;
    void ReadBaseRecord(TChunkReader& r);
};

class TSummary : public TDimensionOrSummary {
public:
    // EUnsupportedTypeError for a kind without a typed array (the build
    // passes ValueKindOfFieldType of the fact's field).
    explicit TSummary(qint32 valueKind) : TDimensionOrSummary(valueKind) {}
};

// Children of every member: null or the member's children, ascending.
using TChildrenList = std::vector<std::unique_ptr<TIntegerArray>>;

class TDimension : public TDimensionOrSummary {
public:
    // Member keys are 32-bit integers, sorted, repeats ignored. IsString
    // comes from the field type (text types make string dimensions).
    explicit TDimension(int fieldType);

    std::unique_ptr<QStringList> Captions;
    std::unique_ptr<TIntegerArray> Parents;
    std::unique_ptr<TIntegerArray> Levels;
    std::unique_ptr<TIntegerArray> LeafCounts;
    qint32 MaxLevel = 0;
    std::unique_ptr<TIntegerArray> Roots;
    std::unique_ptr<QStringList> StringValues;
    bool IsString = false;
    quint8 DimGroup = dgRow;
    bool HierarchyBuilt = false;
    std::unique_ptr<TChildrenList> Children;

    int GetMemberCount() const { return GetCount(); }
    qint32 Key(int member) const { return keys()[member]; }
    const qint32* keys() const { return IntegerValues().items(); }
    // Position of a key among the members; -1 when absent.
    int IndexOfKey(qint32 key) const { return IntegerValues().IndexOf(key); }
    QString GetMemberCaption(int i) const;
    bool HasChildren(int i) const;
    int GetChildCount(int i) const;
    bool IsLeaf(int i) const { return GetChildCount(i) < 1; }
    // Parent of member i; -1 for a root or without a hierarchy.
    int Parent(int i) const { return HierarchyBuilt && Parents ? Parents->items()[i] : -1; }
    int GetLeafCount(int i) const;
    // Removes member i; its children move to its parent and the hierarchy
    // is built again, so every link stays sound.
    void DeleteMember(int i);

    // Builds levels, roots, children and leaf counts from Parents, which
    // must hold member indices (-1 for a root). A parent cycle raises
    // ECubeError naming the source and a member on the cycle.
    void BuildHierarchy(const QString& sourceName);

    // Checks that the arrays of a dimension read from a stream agree with
    // its member count and that its hierarchy links are sound; raises
    // EStreamReadingError with the given position (where the dimension's
    // object starts) otherwise.
    void Validate(qint64 position) const;

    // The dimension object of the cube stream (opener 0x5000).
    void WriteToStream(TChunkWriter& w) const;
    void ReadFromStream(TChunkReader& r);
};

using TDimensions = std::vector<std::unique_ptr<TDimension>>;
using TSummaries = std::vector<std::unique_ptr<TSummary>>;

class TCubeCache {
public:
    explicit TCubeCache(THierCube* cube) : Cube(cube) {}

    THierCube* Cube;
    // The progress of a running build; null otherwise.
    TCubeProgress* ProgressDialog = nullptr;
    // Null lists: the cube is closed (Clear) or has never been built.
    std::unique_ptr<TSummaries> Summaries;
    std::unique_ptr<TDimensions> Dimensions;

    // Two new empty lists (a build starts).
    void Reset();
    // No lists (the cube closed or a build failed).
    void Clear();
    TDimension* GetDimension(int index) const;
    int DimensionCount() const { return Dimensions ? int(Dimensions->size()) : 0; }
    int SummaryCount() const { return Summaries ? int(Summaries->size()) : 0; }

    // The cache object of the cube stream (opener 0xA000).
    void WriteToStream(TChunkWriter& w) const;
    void ReadFromStream(TChunkReader& r);
};

}  // namespace tamsel::olap
