/*
 * Implements the stream records and hierarchy logic of dimensions and summaries, and the cache
 * that lists them. Each stream object is an opener tag, then tagged items read back through a
 * callback that accepts the tags it knows, then a closer tag. A dimension writes its own items and
 * then its base record, which embeds the value array. The cache writes an optional list of
 * dimensions and an optional list of summaries. After each dimension is read, Validate rebuilds
 * its hierarchy from the parent links and compares the result, so walks such as GetLeafCount can
 * rely on links that are in range and free of cycles.
 */
#include "olap/engine/dimension.h"

#include "olap/engine/cp1251.h"
#include "olap/engine/cubeerrors.h"
#include "platform/dataset/fieldtypes.h"

#include <algorithm>

namespace tamsel::olap {

namespace {

// Each object type has an opener and closer from its own tag range; list and children entries use
// the opener plus one.
constexpr qint32 kBaseOpener = 0x2000, kBaseCloser = 0x2FFF;
constexpr qint32 kDimOpener = 0x5000, kDimCloser = 0x5FFF;
constexpr qint32 kChildrenOpener = 0x4000, kChildrenCloser = 0x4FFF, kChildrenItem = 0x4001;
constexpr qint32 kListOpener = 0x3000, kListCloser = 0x3FFF, kListItem = 0x3001;
constexpr qint32 kCacheOpener = 0xA000, kCacheCloser = 0xAFFF;

bool isStringFieldType(int fieldType) { return dataset::IsStringType(fieldType); }

// A list of member names; what(i) names member i in a failure.
void writeLinesItem(TChunkWriter& w, qint32 tag, const QStringList* lines,
                    const std::function<QString(qsizetype)>& what) {
    // The item holds a 4-byte presence flag, followed by the encoded text only when the list
    // exists; readLinesItem depends on this layout.
    const qint64 at = w.beginItem(tag);
    w.writeInt32(lines ? 1 : 0);
    if (lines)
        w.writeRaw(LinesToText(*lines, what));
    w.endItem(at);
}

void readLinesItem(TChunkReader& r, std::unique_ptr<QStringList>& target) {
    const qint64 at = r.pos();
    const qint32 size = r.readSize();
    // The size includes the flag, so anything below 4 cannot be valid, and a null list must be
    // exactly the flag; trailing bytes fail at the item's start.
    if (size < 4)
        TChunkReader::fail(at);
    if (r.readInt32() == 0) {
        if (size != 4)
            TChunkReader::fail(at);
        target.reset();
        return;
    }
    target = std::make_unique<QStringList>(TextToLines(r.readBytes(size - 4)));
}

}  // namespace

// ---- base record ------------------------------------------------------

void TDimensionOrSummary::WriteBaseRecord(TChunkWriter& w) const {
    w.writeInt32(kBaseOpener);
    w.int32Item(0x2001, DimSumIndex);
    // Names are encoded to code page 1251; each lambda only builds the description used when a
    // name fails to encode.
    w.bytesItem(0x2002, EncodeCp1251Exactly(FieldName, [this] { return QStringLiteral("Поле ") + QuotedName(FieldName); }));
    w.bytesItem(0x2003, EncodeCp1251Exactly(DisplayName, [this] {
                    return QStringLiteral("Название %1 поля %2").arg(QuotedName(DisplayName), QuotedName(FieldName));
                }));
    w.byteItem(0x2004, FieldType);
    w.byteItem(0x2005, MembersLoaded ? 1 : 0);
    // The value array comes right after the MembersLoaded item and outside any item, which is why
    // the reader reads it inside the 0x2005 case.
    WriteValueArray(w);
    w.writeInt32(kBaseCloser);
}

void TDimensionOrSummary::ReadBaseRecord(TChunkReader& r) {
    r.readObject(kBaseOpener, kBaseCloser, [&](qint32 tag) {
        switch (tag) {
        case 0x2001: DimSumIndex = r.int32Payload(); return true;
        case 0x2002: FieldName = DecodeCp1251(r.bytesPayload()); return true;
        case 0x2003: DisplayName = DecodeCp1251(r.bytesPayload()); return true;
        case 0x2004: FieldType = r.bytePayload(); return true;
        case 0x2005:
            MembersLoaded = r.bytePayload() != 0;
            ReadValueArray(r);
            return true;
        default: return false;
        }
    });
}

// ---- dimension --------------------------------------------------------

TDimension::TDimension(int fieldType) : TDimensionOrSummary(vkInteger) {
    FieldType = quint8(fieldType);
    IsString = isStringFieldType(fieldType);
    // Sorted with duplicates ignored keeps the keys ascending and unique, which is the order
    // Validate later requires.
    SetSorted(1);
    SetDuplicates(dupIgnore);
}

// Captions take precedence over string values, and both over the numeric key; the NULL key shows
// as empty, and QStringList::value gives an empty string past the list's end.
QString TDimension::GetMemberCaption(int i) const {
    if (Captions)
        return Captions->value(i);
    if (IsString && StringValues)
        return StringValues->value(i);
    const qint32 key = GetInteger(i);
    return key == kNullMemberKey ? QString() : QString::number(key);
}

// Unlike GetChildCount, this reports children only once the hierarchy is built.
bool TDimension::HasChildren(int i) const {
    return HierarchyBuilt && Children && i >= 0 && size_t(i) < Children->size() && (*Children)[size_t(i)];
}

int TDimension::GetChildCount(int i) const {
    if (!Children || i < 0 || size_t(i) >= Children->size() || !(*Children)[size_t(i)])
        return 0;
    return (*Children)[size_t(i)]->Count();
}

// A childless member counts as one leaf. Otherwise the stored count is used when present, or else
// the children's counts are summed recursively, which ends only because the links are acyclic.
int TDimension::GetLeafCount(int i) const {
    if (GetChildCount(i) == 0)
        return 1;
    if (LeafCounts && i < LeafCounts->Count())
        return LeafCounts->GetItem(i);
    int total = 0;
    for (int k = 0; k < GetChildCount(i); ++k)
        total += GetLeafCount((*Children)[size_t(i)]->GetItem(k));
    return total;
}

void TDimension::DeleteMember(int i) {
    const int n = GetMemberCount();
    if (i < 0 || i >= n)
        IntegerValues().GetItem(i);  // raises the index error
    if (Captions && i < Captions->size())
        Captions->removeAt(i);
    if (StringValues && i < StringValues->size())
        StringValues->removeAt(i);
    // The hierarchy branch needs both link arrays and a built hierarchy; without them, Parents and
    // Levels are only trimmed when they are long enough.
    const bool hierarchy = HierarchyBuilt && Parents && Levels;
    if (hierarchy) {
        // Children of the removed member move to its parent; indices above it
        // move down by one.
        qint32* p = Parents->items();
        const qint32 up = p[i];
        // Example: removing member 2, whose parent is 0, gives a member with parent 2 the parent
        // 0, and a member with parent 4 the parent 3. Reparenting runs before the shift, so a
        // moved link is shifted as well when the new parent lies above i.
        for (int k = 0; k < n; ++k) {
            if (p[k] == i)
                p[k] = up;
            if (p[k] > i)
                --p[k];
        }
        Parents->Delete(i);
        Levels->Delete(i);
    } else {
        if (Parents && i < Parents->Count())
            Parents->Delete(i);
        if (Levels && i < Levels->Count())
            Levels->Delete(i);
    }
    if (IsString) {
        // Keys of a string dimension are its member indices.
        IntegerValues().Delete(i);
        qint32* keys = IntegerValues().items();
        // After Delete the count is one lower, and keys from i on are renumbered so that each key
        // equals its index again.
        for (int k = i; k < GetMemberCount(); ++k)
            keys[k] = k;
    } else {
        IntegerValues().Delete(i);
    }
    // Children, roots and leaf counts still describe the old indices, so they are dropped and
    // rebuilt from the adjusted parents, with DisplayName naming the source if a cycle is found.
    if (hierarchy) {
        Children.reset();
        Roots.reset();
        LeafCounts.reset();
        BuildHierarchy(DisplayName);
    }
}

void TDimension::BuildHierarchy(const QString& sourceName) {
    if (!Parents || !Levels)
        return;
    const int n = GetMemberCount();
    const qint32* parent = Parents->items();
    Levels->SetCount(n);
    qint32* level = Levels->items();
    // Levels by walking up with a work stack; 0 = not yet known, -1 = on
    // the current path (meeting it again means a cycle).
    std::fill(level, level + n, 0);
    std::vector<int> path;
    // Each walk climbs from i, marking the path with -1, until it passes a root (-1) or reaches a
    // member whose level is known; stopping on a -1 means the walk came back onto its own path.
    for (int i = 0; i < n; ++i) {
        int m = i;
        while (m >= 0 && level[m] == 0) {
            level[m] = -1;
            path.push_back(m);
            m = parent[m];
        }
        if (m >= 0 && level[m] == -1) {
            throw ECubeError(QStringLiteral("Родительские связи таблицы поиска образуют цикл\r\n"
                                            "Таблица: %1\r\nЭлемент: %2")
                                 .arg(sourceName, GetMemberCaption(m)));
        }
        // Levels are then assigned from the top of the path downward. With parents [-1, 0, 1],
        // member 0 gets 1, member 1 stops at 0 and gets 2, and member 2 stops at 1 and gets 3.
        int base = m >= 0 ? level[m] : 0;
        while (!path.empty()) {
            level[path.back()] = ++base;
            path.pop_back();
        }
    }
    Children = std::make_unique<TChildrenList>(size_t(n));
    Roots = std::make_unique<TIntegerArray>();
    MaxLevel = 0;
    for (int i = 0; i < n; ++i) {
        if (parent[i] < 0)
            Roots->Add(i);
        MaxLevel = std::max(MaxLevel, level[i]);
        // Members are visited in ascending order, so each children list comes out ascending.
        if (parent[i] >= 0) {
            auto& list = (*Children)[size_t(parent[i])];
            if (!list)
                list = std::make_unique<TIntegerArray>();
            list->Add(i);
        }
    }
    // Leaf counts bottom-up: deepest members first.
    LeafCounts = std::make_unique<TIntegerArray>();
    LeafCounts->SetCount(n);
    qint32* leaves = LeafCounts->items();
    std::vector<int> order(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        order[size_t(i)] = i;
    // A stable sort by descending level puts every child before its parent, so a member's total is
    // complete before it is added to its parent's. With root 0 and leaf children 1 and 2, the
    // leaves are 1 and 1, and member 0 ends with 2.
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return level[a] > level[b]; });
    for (int i = 0; i < n; ++i)
        leaves[i] = 0;
    for (int m : order) {
        // Only childless members count themselves; a parent's count comes only from what its
        // children add.
        if (!(*Children)[size_t(m)])
            leaves[m] = 1;
        if (parent[m] >= 0)
            leaves[parent[m]] += leaves[m];
    }
    HierarchyBuilt = true;
}

void TDimension::Validate(qint64 at) const {
    const auto invalid = [at] { TChunkReader::fail(at); };
    if (!IsIntegerKind())
        invalid();
    const int n = GetMemberCount();
    const qint32* keys = IntegerValues().items();
    // Keys must rise strictly; equal or falling neighbours mean the keys are unsorted or repeated.
    for (int i = 1; i < n; ++i)
        if (keys[i - 1] >= keys[i])
            invalid();
    if ((Captions && Captions->size() != n) || (StringValues && StringValues->size() != n))
        invalid();
    for (const auto* a : {Parents.get(), Levels.get(), LeafCounts.get()})
        if (a && a->Count() != n)
            invalid();
    if (Children && int(Children->size()) != n)
        invalid();
    // DimGroup must be one of the values dgRow through dgNone.
    if (DimGroup > dgNone)
        invalid();
    // Without a built hierarchy, stored children lists may exist only when empty, and nothing
    // further is checked.
    if (!HierarchyBuilt) {
        if (Children)
            for (const auto& c : *Children)
                if (c && c->Count() > 0)
                    invalid();
        return;
    }
    if (!Parents || !Levels || !Children)
        invalid();
    // Rebuild the derived arrays from the parent links and compare: this
    // refuses out-of-range links, cycles and inconsistent children, levels,
    // roots and leaf counts.
    const qint32* parent = Parents->items();
    // The range check comes first because BuildHierarchy indexes by parent value without checking
    // it.
    for (int i = 0; i < n; ++i)
        if (parent[i] < -1 || parent[i] >= n)
            invalid();
    // A scratch dimension gets copies of the keys and parents and rebuilds everything from them; a
    // cycle surfaces as ECubeError and becomes a read failure at the dimension's start.
    TDimension check(FieldType);
    check.IntegerValues().AssignArray(IntegerValues());
    check.Parents = std::make_unique<TIntegerArray>();
    check.Parents->AssignArray(*Parents);
    check.Levels = std::make_unique<TIntegerArray>();
    try {
        check.BuildHierarchy(QString());
    } catch (const ECubeError&) {
        invalid();
    }
    const auto same = [n](const TIntegerArray* a, const TIntegerArray* b) {
        return a && b && a->Count() == b->Count() && std::equal(a->items(), a->items() + n, b->items());
    };
    if (!same(Levels.get(), check.Levels.get()) || MaxLevel != check.MaxLevel)
        invalid();
    // Levels and MaxLevel must always match, while LeafCounts and Roots are compared only when the
    // stream supplied them.
    if (LeafCounts && !same(LeafCounts.get(), check.LeafCounts.get()))
        invalid();
    if (Roots && (Roots->Count() != check.Roots->Count() ||
                  !std::equal(Roots->items(), Roots->items() + Roots->Count(), check.Roots->items())))
        invalid();
    // A missing children list and an empty one are treated as equal.
    for (int i = 0; i < n; ++i) {
        const TIntegerArray* mine = (*Children)[size_t(i)].get();
        const TIntegerArray* built = (*check.Children)[size_t(i)].get();
        const int mineCount = mine ? mine->Count() : 0;
        const int builtCount = built ? built->Count() : 0;
        if (mineCount != builtCount ||
            (mineCount && !std::equal(mine->items(), mine->items() + mineCount, built->items())))
            invalid();
    }
}

void TDimension::WriteToStream(TChunkWriter& w) const {
    w.writeInt32(kDimOpener);
    // Captions and string values both are member names.
    const auto member = [this](const QStringList* names) {
        return [this, names](qsizetype i) {
            return QStringLiteral("Элемент %1 измерения %2").arg(QuotedName((*names)[i]), QuotedName(DisplayName));
        };
    };
    writeLinesItem(w, 0x5001, Captions.get(), member(Captions.get()));
    WriteObjectItem(w, 0x5002, Parents.get());
    WriteObjectItem(w, 0x5003, Levels.get());
    WriteObjectItem(w, 0x5004, LeafCounts.get());
    w.int32Item(0x5005, MaxLevel);
    WriteObjectItem(w, 0x5006, Roots.get());
    writeLinesItem(w, 0x5007, StringValues.get(), member(StringValues.get()));
    w.byteItem(0x5008, IsString ? 1 : 0);
    w.byteItem(0x500B, HierarchyBuilt ? 1 : 0);
    w.byteItem(0x500C, DimGroup);
    const TChildrenList* children = Children.get();
    // Children are written as a nested object of per-member items that may each be null; the
    // nested item itself records whether the list exists.
    w.nestedItem(0x500D, children != nullptr, [children](TChunkWriter& o) {
        o.writeInt32(kChildrenOpener);
        for (const auto& c : *children)
            WriteObjectItem(o, kChildrenItem, c.get());
        o.writeInt32(kChildrenCloser);
    });
    // The base record comes last, after the 0x500D item, and ReadFromStream reads it inside that
    // case.
    WriteBaseRecord(w);
    w.writeInt32(kDimCloser);
}

void TDimension::ReadFromStream(TChunkReader& r) {
    r.readObject(kDimOpener, kDimCloser, [&](qint32 tag) {
        switch (tag) {
        case 0x5001: readLinesItem(r, Captions); return true;
        case 0x5002: ReadObjectItem(r, Parents); return true;
        case 0x5003: ReadObjectItem(r, Levels); return true;
        case 0x5004: ReadObjectItem(r, LeafCounts); return true;
        case 0x5005: MaxLevel = r.int32Payload(); return true;
        case 0x5006: ReadObjectItem(r, Roots); return true;
        case 0x5007: readLinesItem(r, StringValues); return true;
        case 0x5008: IsString = r.bytePayload() != 0; return true;
        case 0x500B: HierarchyBuilt = r.bytePayload() != 0; return true;
        case 0x500C: DimGroup = r.bytePayload(); return true;
        case 0x500D: {
            auto children = std::make_unique<TChildrenList>();
            const bool present = r.nestedPayload([&] {
                r.readObject(kChildrenOpener, kChildrenCloser, [&](qint32 item) {
                    if (item != kChildrenItem)
                        return false;
                    std::unique_ptr<TIntegerArray> c;
                    ReadObjectItem(r, c);
                    children->push_back(std::move(c));
                    return true;
                });
            });
            // A children item marked absent leaves Children null even if a list was there before.
            Children = present ? std::move(children) : nullptr;
            // The base record follows the item, outside its size.
            ReadBaseRecord(r);
            return true;
        }
        default: return false;
        }
    });
}

// ---- cache ------------------------------------------------------------

void TCubeCache::Reset() {
    // Fresh empty lists replace any previous ones, releasing the dimensions and summaries they
    // held.
    Summaries = std::make_unique<TSummaries>();
    Dimensions = std::make_unique<TDimensions>();
}

void TCubeCache::Clear() {
    Summaries.reset();
    Dimensions.reset();
}

TDimension* TCubeCache::GetDimension(int index) const {
    if (!Dimensions || index < 0 || index >= int(Dimensions->size()))
        return nullptr;
    return (*Dimensions)[size_t(index)].get();
}

// A null list is written only as its absence, and each entry becomes a nested item that may be
// absent; summaries write just their base record.
void TCubeCache::WriteToStream(TChunkWriter& w) const {
    w.writeInt32(kCacheOpener);
    const TDimensions* dims = Dimensions.get();
    w.nestedItem(0xA001, dims != nullptr, [dims](TChunkWriter& o) {
        o.writeInt32(kListOpener);
        for (const auto& d : *dims)
            o.nestedItem(kListItem, d != nullptr, [&d](TChunkWriter& x) { d->WriteToStream(x); });
        o.writeInt32(kListCloser);
    });
    const TSummaries* facts = Summaries.get();
    w.nestedItem(0xA002, facts != nullptr, [facts](TChunkWriter& o) {
        o.writeInt32(kListOpener);
        for (const auto& s : *facts)
            o.nestedItem(kListItem, s != nullptr, [&s](TChunkWriter& x) { s->WriteBaseRecord(x); });
        o.writeInt32(kListCloser);
    });
    w.writeInt32(kCacheCloser);
}

void TCubeCache::ReadFromStream(TChunkReader& r) {
    r.readObject(kCacheOpener, kCacheCloser, [&](qint32 tag) {
        if (tag == 0xA001) {
            // Entries are gathered in a new list and installed only after the whole item has been
            // read, so a throw leaves the previous Dimensions in place.
            auto dims = std::make_unique<TDimensions>();
            const bool present = r.nestedPayload([&] {
                r.readObject(kListOpener, kListCloser, [&](qint32 item) {
                    if (item != kListItem)
                        return false;
                    auto d = std::make_unique<TDimension>(0);
                    const bool here = r.nestedPayload([&] {
                        // The position is taken before reading, so a validation failure points at
                        // the start of this dimension's object.
                        const qint64 at = r.pos();
                        d->ReadFromStream(r);
                        d->Validate(at);
                    });
                    // An absent entry is kept as a null slot, so later dimensions keep their
                    // positions.
                    dims->push_back(here ? std::move(d) : nullptr);
                    return true;
                });
            });
            Dimensions = present ? std::move(dims) : nullptr;
            return true;
        }
        if (tag == 0xA002) {
            auto facts = std::make_unique<TSummaries>();
            const bool present = r.nestedPayload([&] {
                r.readObject(kListOpener, kListCloser, [&](qint32 item) {
                    if (item != kListItem)
                        return false;
                    // The double kind holds only until the base record's value array supplies the
                    // stored kind.
                    auto s = std::make_unique<TSummary>(vkDouble);
                    const bool here = r.nestedPayload([&] { s->ReadBaseRecord(r); });
                    facts->push_back(here ? std::move(s) : nullptr);
                    return true;
                });
            });
            Summaries = present ? std::move(facts) : nullptr;
            return true;
        }
        return false;
    });
}

}  // namespace tamsel::olap
