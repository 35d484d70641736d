/*
 * Holds saved pivot layouts and their named list. A TPivotState deep-copies axes, dimension states
 * and open label captures from the view model or from another state. Fits checks that a state
 * still matches a cube, and the state writes and reads itself as a tagged object whose absent
 * parts stay null. TPivotStates keeps Names and states_ paired by position. Its stream object
 * carries the names as one text item followed by one view object per state.
 */
#include "olap/engine/pivotstate.h"

#include "olap/engine/cp1251.h"
#include "olap/engine/gridinfo.h"

#include <vector>

namespace tamsel::olap {

namespace {

constexpr qint32 kPivotViewOpener = 0xD000, kPivotViewCloser = 0xDFFF;
constexpr qint32 kSavedOpener = 0x10000, kSavedCloser = 0x10FFF, kSavedNames = 0x10001, kSavedView = 0x10002;

// Null stays null; otherwise the result is a new array filled by AssignArray.
std::unique_ptr<TIntegerArray> copyOf(const TIntegerArray* a) {
    if (!a)
        return nullptr;
    auto c = std::make_unique<TIntegerArray>();
    c->AssignArray(*a);
    return c;
}

}  // namespace

// ---- one view -----------------------------------------------------------------

void TPivotState::Clear() {
    RowDimensions.reset();
    ColumnDimensions.reset();
    FilterDimensions.reset();
    OpenRows.reset();
    OpenColumns.reset();
    DimensionStates.reset();
}

void TPivotState::StoreLayout(const TGridInfo& viewModel) {
    // Clear runs first, so a part the view lacks (no label tree, say) is left null rather than
    // kept from an earlier layout.
    Clear();
    RowDimensions = copyOf(viewModel.RowDimensions());
    ColumnDimensions = copyOf(viewModel.ColumnDimensions());
    FilterDimensions = copyOf(viewModel.FilterDimensions());
    if (const TDimensionStates* states = viewModel.DimensionStates()) {
        DimensionStates = std::make_unique<TDimensionStates>(nullptr);
        DimensionStates->Assign(*states);
    }
    if (viewModel.RowLabels()) {
        OpenRows = std::make_unique<TOpenDimNodes>();
        OpenRows->Capture(viewModel.RowLabels());
    }
    if (viewModel.ColumnLabels()) {
        OpenColumns = std::make_unique<TOpenDimNodes>();
        OpenColumns->Capture(viewModel.ColumnLabels());
    }
}

void TPivotState::Assign(const TPivotState& source) {
    if (&source == this)
        return;
    Clear();
    RowDimensions = copyOf(source.RowDimensions.get());
    ColumnDimensions = copyOf(source.ColumnDimensions.get());
    FilterDimensions = copyOf(source.FilterDimensions.get());
    if (source.DimensionStates) {
        DimensionStates = std::make_unique<TDimensionStates>(nullptr);
        DimensionStates->Assign(*source.DimensionStates);
    }
    // Each pair links a source open list to its counterpart here; a null source list leaves the
    // counterpart null.
    for (auto [from, to] : {std::pair{&source.OpenRows, &OpenRows}, std::pair{&source.OpenColumns, &OpenColumns}})
        if (*from) {
            *to = std::make_unique<TOpenDimNodes>();
            (*to)->Assign(**from);
        }
}

bool TPivotState::Fits(const TDimensions& dimensions) const {
    const int count = int(dimensions.size());
    // The open label lists are optional here; the three axes and the dimension states are not.
    if (!RowDimensions || !ColumnDimensions || !FilterDimensions || !DimensionStates)
        return false;
    // placed spans all three axes, so a dimension listed twice on one axis, or on two axes, fails.
    std::vector<char> placed(static_cast<size_t>(count), 0);
    for (const TIntegerArray* axis : {RowDimensions.get(), ColumnDimensions.get(), FilterDimensions.get()})
        for (int i = 0; i < axis->Count(); ++i) {
            const int d = axis->items()[i];
            if (d < 0 || d >= count || placed[size_t(d)])
                return false;
            placed[size_t(d)] = 1;
        }
    if (DimensionStates->Count() != count)
        return false;
    for (int d = 0; d < count; ++d) {
        const TDimensionState& s = *DimensionStates->Items(d);
        const int n = dimensions[size_t(d)]->GetMemberCount();
        if (s.Dimension != d || s.Order.Count() != n || s.Visible.Size() != n ||
            (s.Positions && s.Positions->Count() != n))
            return false;
        // Order must be a permutation of 0 .. n - 1. With n = 3, order 2, 0, 1 fits, while 0, 0, 2
        // fails on its second 0.
        std::vector<char> seen(static_cast<size_t>(n), 0);
        for (int i = 0; i < n; ++i) {
            const int m = s.Order.items()[i];
            if (m < 0 || m >= n || seen[size_t(m)])
                return false;
            seen[size_t(m)] = 1;
        }
    }
    return true;
}

void TPivotState::WriteToStream(TChunkWriter& w) const {
    w.writeInt32(kPivotViewOpener);
    // Each part is an object item under its own tag; tag 0xD004 is not used.
    WriteObjectItem(w, 0xD001, RowDimensions.get());
    WriteObjectItem(w, 0xD002, ColumnDimensions.get());
    WriteObjectItem(w, 0xD003, FilterDimensions.get());
    WriteObjectItem(w, 0xD005, OpenRows.get());
    WriteObjectItem(w, 0xD006, OpenColumns.get());
    WriteObjectItem(w, 0xD007, DimensionStates.get());
    w.writeInt32(kPivotViewCloser);
}

void TPivotState::ReadFromStream(TChunkReader& r) {
    // Cleared first, so a part whose item is missing from the stream stays null, and Fits then
    // rejects the state if that part is an axis or the dimension states.
    Clear();
    r.readObject(kPivotViewOpener, kPivotViewCloser, [&](qint32 tag) {
        switch (tag) {
        case 0xD001: ReadObjectItem(r, RowDimensions); return true;
        case 0xD002: ReadObjectItem(r, ColumnDimensions); return true;
        case 0xD003: ReadObjectItem(r, FilterDimensions); return true;
        case 0xD005: ReadObjectItem(r, OpenRows); return true;
        case 0xD006: ReadObjectItem(r, OpenColumns); return true;
        case 0xD007: ReadObjectItem(r, DimensionStates); return true;
        default: return false;
        }
    });
}

// ---- the list -----------------------------------------------------------------

TPivotState* TPivotStates::AddState(const QString& name) {
    // Name and state are appended together, which keeps Names[i] and states_[i] paired.
    states_.push_back(std::make_unique<TPivotState>());
    Names << name;
    return states_.back().get();
}

int TPivotStates::IndexOfName(const QString& name) const {
    // Linear scan; when names repeat, the first one wins.
    for (int i = 0; i < Names.size(); ++i)
        if (Names[i].compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

void TPivotStates::Clear() {
    Names.clear();
    states_.clear();
}

void TPivotStates::Assign(const TPivotStates& source) {
    if (&source == this)
        return;
    Clear();
    // value(i) yields an empty name where the source holds fewer names than views.
    for (int i = 0; i < source.Count(); ++i)
        AddState(source.Names.value(i))->Assign(*source.Items(i));
}

bool TPivotStates::Fits(const TDimensions& dimensions) const {
    // An empty list fits any cube.
    for (const auto& s : states_)
        if (!s->Fits(dimensions))
            return false;
    return true;
}

void TPivotStates::WriteToStream(TChunkWriter& w) const {
    w.writeInt32(kSavedOpener);
    const qint64 at = w.beginItem(kSavedNames);
    // Present flag 1 before the text; read accepts flag 0 only when no text follows it.
    w.writeInt32(1);
    // Names go out as one text of lines, and the lambda gives line i a description built from its
    // view name.
    w.writeRaw(LinesToText(Names, [this](qsizetype i) { return QStringLiteral("Представление ") + QuotedName(Names[i]); }));
    w.endItem(at);
    for (const auto& s : states_)
        WriteObjectItem(w, kSavedView, s.get());
    w.writeInt32(kSavedCloser);
}

void TPivotStates::ReadFromStream(TChunkReader& r) {
    Clear();
    const qint64 objectAt = r.pos();
    r.readObject(kSavedOpener, kSavedCloser, [&](qint32 tag) {
        switch (tag) {
        case kSavedNames: {
            const qint64 at = r.pos();
            const qint32 size = r.readSize();
            // The item holds at least the four-byte flag; with flag 0 it must hold nothing else.
            if (size < 4)
                TChunkReader::fail(at);
            const bool present = r.readInt32() != 0;
            if (!present && size != 4)
                TChunkReader::fail(at);
            Names = present ? TextToLines(r.readBytes(size - 4)) : QStringList();
            return true;
        }
        case kSavedView: {
            const qint64 at = r.pos();
            auto state = std::make_unique<TPivotState>();
            // Unlike a fact in the summary settings, an absent view is an error, because it would
            // break the pairing with Names.
            if (!r.nestedPayload([&] { state->ReadFromStream(r); }))
                TChunkReader::fail(at);  // a saved view cannot be absent
            states_.push_back(std::move(state));
            return true;
        }
        default: return false;
        }
    });
    // Names and views go by position: a list whose counts differ is damaged.
    if (Names.size() != qsizetype(states_.size()))
        TChunkReader::fail(objectAt);
}

}  // namespace tamsel::olap
