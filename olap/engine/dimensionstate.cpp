/*
 * Implements the per-dimension view state and its list: sorting Order, hiding members down the
 * hierarchy, inverting Order into Positions, and the stream objects. SetSortType rebuilds Order
 * through sortOrder and then asks the attached view model to recompute the row or column order.
 * BuildPositions inverts Order, so a member's display position can be read directly. States in a
 * list take the list's ViewModel after they are copied or read, not the source's.
 */
#include "olap/engine/dimensionstate.h"

#include "olap/engine/cp1251.h"
#include "olap/engine/dimension.h"
#include "olap/engine/gridinfo.h"

#include <algorithm>
#include <numeric>

namespace tamsel::olap {

namespace {

// Opener and closer of one state object; its item tags are written inline in WriteToStream.
constexpr qint32 kStateOpener = 0x12000, kStateCloser = 0x12FFF;
// List object tags; each state of a list is one nested kStateListItem.
constexpr qint32 kStateListOpener = 0x13000, kStateListCloser = 0x13FFF, kStateListItem = 0x13001;

}  // namespace

// ViewModel starts null so the natural sort run in the constructor sends no update; the view is
// attached only once Order is built.
TDimensionState::TDimensionState(TDimension* dimensionObject, TGridInfo* viewModel, int dimension)
    : ViewModel(nullptr), Dimension(dimension), DimensionObject(dimensionObject) {
    // A null dimension gives an empty state with 0 members.
    const int n = dimensionObject ? dimensionObject->GetMemberCount() : 0;
    Visible.SetSize(n);
    // SetSortType(stNatural) then fills Order with 0 .. n - 1.
    Order.SetCount(n);
    SetSortType(stNatural);
    ViewModel = viewModel;
}

void TDimensionState::CopyFrom(const TDimensionState& source) {
    if (&source == this)
        return;
    Order.AssignArray(source.Order);
    SortType = source.SortType;
    // A source without Positions leaves this state's Positions as they were rather than clearing
    // them.
    if (source.Positions) {
        if (!Positions)
            Positions = std::make_unique<TIntegerArray>();
        Positions->AssignArray(*source.Positions);
    }
    ShownLevels = source.ShownLevels;
    Group = source.Group;
    Filtered = source.Filtered;
    Visible.Assign(source.Visible);
}

void TDimensionState::SetSortType(int value) {
    SortType = quint8(value);
    // The labels of the state's axis are sorted again afterwards, also when
    // the sort fails.
    const auto resortLabels = [this] {
        // Only rows (0) and columns (1) have a label order in the view; filter or unplaced groups
        // and a state without a view skip the update.
        if (!ViewModel || (Group != 0 && Group != 1))
            return;
        ViewModel->BeginUpdate();
        // The EndUpdate flag selects which axis order is recomputed.
        ViewModel->EndUpdate(Group == 0 ? kUpdateRowOrder : kUpdateColumnOrder);
    };
    // Any exception thrown while re-sorting the labels here is swallowed and the sort's own
    // exception is rethrown, so the caller sees why the sort failed.
    try {
        sortOrder(value);
    } catch (...) {
        try {
            resortLabels();
        } catch (...) {
        }
        throw;
    }
    resortLabels();
}

void TDimensionState::sortOrder(int value) {
    const int n = Order.Count();
    // stCustom and unknown values return before Order is touched, so an edited order survives; the
    // other three first reset Order to identity.
    if (value != stCaptionAscending && value != stCaptionDescending && value != stNatural)
        return;
    // Example with n = 3: Order becomes 0 1 2.
    std::iota(Order.items(), Order.items() + n, 0);
    if (value == stNatural || !DimensionObject)
        return;
    // Each caption is encoded once, so the comparators only compare cached byte arrays.
    std::vector<QByteArray> captions(static_cast<size_t>(n));
    // Example: captions b, a, b for members 0, 1, 2 sort ascending to 1 0 2 and descending to 0 2
    // 1, the equal captions keeping index order.
    for (int i = 0; i < n; ++i)
        captions[size_t(i)] = EncodeCp1251(DimensionObject->GetMemberCaption(i));
    // Stable, so members with equal captions stay in index order.
    if (value == stCaptionAscending)
        std::stable_sort(Order.items(), Order.items() + n,
                         [&](int a, int b) { return captions[size_t(a)] < captions[size_t(b)]; });
    else
        std::stable_sort(Order.items(), Order.items() + n,
                         [&](int a, int b) { return captions[size_t(b)] < captions[size_t(a)]; });
}

// Filtered is derived from Visible and must be refreshed by calling this after the bits change;
// HideMember does not call it.
void TDimensionState::UpdateFiltered() { Filtered = !Visible.AllSet(); }

void TDimensionState::HideMember(int member) {
    // An explicit stack instead of recursion, so a deep hierarchy cannot exhaust the call stack;
    // the subtree is walked depth first.
    std::vector<int> pending{member};
    while (!pending.empty()) {
        const int m = pending.back();
        pending.pop_back();
        Visible.SetBit(m, false);
        // Children holds one list per member; for a leaf, or a state without dimension, only the
        // member's own bit is cleared.
        if (DimensionObject && DimensionObject->HasChildren(m)) {
            const TIntegerArray& children = *(*DimensionObject->Children)[size_t(m)];
            pending.insert(pending.end(), children.items(), children.items() + children.Count());
        }
    }
}

// Positions is the inverse of Order: Positions[m] is the display index of member m. Example: Order
// 2 0 1 gives Positions 1 2 0.
void TDimensionState::BuildPositions() {
    if (!Positions)
        Positions = std::make_unique<TIntegerArray>();
    const int n = Order.Count();
    Positions->SetCount(n);
    for (int i = 0; i < n; ++i) {
        const int m = Order.items()[i];
        // Entries out of range are skipped, leaving those slots as SetCount left them.
        if (m >= 0 && m < n)
            Positions->items()[m] = i;
    }
}

// Items are written in a fixed order, but ReadFromStream dispatches on each tag, so it also
// accepts another order and returns false for tags it does not know.
void TDimensionState::WriteToStream(TChunkWriter& w) const {
    w.writeInt32(kStateOpener);
    w.int32Item(0x12001, Dimension);
    w.nestedItem(0x12002, true, [this](TChunkWriter& o) { Order.WriteToStream(o); });
    w.byteItem(0x12003, SortType);
    WriteObjectItem(w, 0x12004, Positions.get());
    w.int32Item(0x12005, ShownLevels);
    w.byteItem(0x12006, Group);
    w.byteItem(0x12007, Filtered ? 1 : 0);
    w.nestedItem(0x12008, true, [this](TChunkWriter& o) { Visible.WriteToStream(o); });
    w.writeInt32(kStateCloser);
}

void TDimensionState::ReadFromStream(TChunkReader& r) {
    r.readObject(kStateOpener, kStateCloser, [&](qint32 tag) {
        switch (tag) {
        case 0x12001: Dimension = r.int32Payload(); return true;
        case 0x12002:
            // Order and Visible are cleared before their nested payload, so a read replaces them
            // instead of extending them.
            Order.Clear();
            r.nestedPayload([&] { Order.ReadFromStream(r); });
            return true;
        case 0x12003: SortType = r.bytePayload(); return true;
        case 0x12004: ReadObjectItem(r, Positions); return true;
        case 0x12005: ShownLevels = r.int32Payload(); return true;
        case 0x12006: Group = r.bytePayload(); return true;
        case 0x12007: Filtered = r.bytePayload() != 0; return true;
        case 0x12008:
            Visible.Clear();
            r.nestedPayload([&] { Visible.ReadFromStream(r); });
            return true;
        default: return false;
        }
    });
}

// ---- list -------------------------------------------------------------------

void TDimensionStates::Assign(const TDimensionStates& source) {
    if (&source == this)
        return;
    // The old states are destroyed first. Each copy is built with a null view model so its
    // constructor's natural sort sends no update, and is then bound to this list's view model.
    items_.clear();
    for (const auto& s : source.items_) {
        auto state = std::make_unique<TDimensionState>(s->DimensionObject, nullptr, s->Dimension);
        state->CopyFrom(*s);
        state->ViewModel = ViewModel;
        items_.push_back(std::move(state));
    }
}

void TDimensionStates::CopyFrom(const TDimensionStates& source) {
    // Different counts rebuild the list; equal counts copy into the existing states, so pointers
    // to them stay valid and each keeps its own ViewModel.
    if (source.Count() != Count()) {
        Assign(source);
        return;
    }
    for (int i = 0; i < Count(); ++i)
        items_[size_t(i)]->CopyFrom(*source.items_[size_t(i)]);
}

void TDimensionStates::WriteToStream(TChunkWriter& w) const {
    w.writeInt32(kStateListOpener);
    for (const auto& s : items_)
        w.nestedItem(kStateListItem, true, [&s](TChunkWriter& o) { s->WriteToStream(o); });
    w.writeInt32(kStateListCloser);
}

void TDimensionStates::ReadFromStream(TChunkReader& r) {
    // Reading replaces the whole list; states are appended in stream order.
    items_.clear();
    r.readObject(kStateListOpener, kStateListCloser, [&](qint32 tag) {
        if (tag != kStateListItem)
            return false;
        // The state starts with no dimension object and 0 members, and Dimension as kNone until
        // its item is read.
        auto state = std::make_unique<TDimensionState>(nullptr, nullptr, kNone);
        // The position is taken before the nested payload so a failure points at the item's start.
        const qint64 at = r.pos();
        if (!r.nestedPayload([&] { state->ReadFromStream(r); }))
            TChunkReader::fail(at);  // a state list has no empty slots
        state->ViewModel = ViewModel;
        items_.push_back(std::move(state));
        return true;
    });
}

}  // namespace tamsel::olap
