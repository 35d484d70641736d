// Cube files of a pivot view: the view state is the cube, the fact
// settings, the saved views and the current layout.
//
// Reading parses the whole stream into new objects first — the cube
// content, a settings collection, a saved-view list, a layout — and checks
// that the views fit the cube; only then does anything change: the cube
// takes its content, the facts are those of the cube with the switches the
// file gives them plus the file's user (formula) facts, the saved views are
// replaced and the layout applied. A damaged stream therefore leaves cube
// and view as they were.
//
// Writing keeps what it read: for each of the three view items the bytes
// read are remembered together with the form this view writes right after
// applying them; while the view would still write that form, the bytes read
// are written instead, so a file read and written again is byte-identical
// even when another program wrote it.
#include "olap/engine/cubefile.h"
#include "olap/engine/cubeerrors.h"
#include "olap/engine/gridinfo.h"

namespace tamsel::olap {

namespace {

template <class T>
QByteArray payloadOf(const T& object) {
    TChunkWriter w;
    w.writeInt32(1);
    object.WriteToStream(w);
    return w.bytes();
}

// Parses an item's payload (flag and object) at its position; false when
// the flag says the object is absent.
template <class T>
bool parseItem(TChunkReader& r, const std::optional<TViewStateParts::Item>& item, T& object) {
    if (!item)
        return false;
    r.seek(item->At);
    return r.nestedPayload([&] { object.ReadFromStream(r); });
}

const QString kNotBound = QStringLiteral("Не определен Куб для чтения файла");

}  // namespace

QByteArray TGridInfo::settingsBytes() const { return payloadOf(settings_); }

QByteArray TGridInfo::savedViewsBytes() const { return payloadOf(pivotStates_); }

QByteArray TGridInfo::layoutBytes() const {
    TPivotState layout;
    layout.StoreLayout(*this);
    return payloadOf(layout);
}

void TGridInfo::WriteToStream(TChunkWriter& w) {
    if (!IsActive())
        throw Exception(CubeMessage(25));
    const auto keptOr = [](const std::optional<TKeptItem>& kept, QByteArray current) {
        return kept && kept->asApplied == current ? kept->raw : current;
    };
    TViewStateFile::Write(w, *Cube(), keptOr(keptSettings_, settingsBytes()),
                          keptOr(keptSavedViews_, savedViewsBytes()), keptOr(keptLayout_, layoutBytes()));
}

void TGridInfo::ReadFromStream(TChunkReader& r) { readViewState(r, false); }

void TGridInfo::readViewState(TChunkReader& r, bool wholeStream) {
    if (!Cube())
        throw Exception(kNotBound);
    TViewStateParts parts = TViewStateFile::Parse(*Cube(), r);
    const qint64 end = r.pos();
    if (wholeStream && r.remaining() != 0)
        TChunkReader::fail(end);

    TSummarySettings facts(nullptr);
    const bool hasFacts = parseItem(r, parts.FactSettings, facts);
    TPivotStates saved(nullptr);
    const bool hasSaved = parseItem(r, parts.SavedViews, saved);
    TPivotState layout;
    const bool hasLayout = parseItem(r, parts.Layout, layout);
    r.seek(end);

    // The views must fit the cube they travel with.
    const TDimensions* dims = parts.Content ? parts.Content->Dimensions.get() : Cube()->Cache.Dimensions.get();
    const TDimensions none;
    if (hasSaved && !saved.Fits(dims ? *dims : none))
        TChunkReader::fail(parts.SavedViews->At);
    if (hasLayout && !layout.Fits(dims ? *dims : none))
        TChunkReader::fail(parts.Layout->At);

    const bool applyLayout = hasLayout && (parts.Content || IsActive());
    inUpdate(applyLayout ? kUpdatePivotState : kUpdateReset, [&] {
        if (parts.Content) {
            Cube()->ActivateWith(std::move(*parts.Content), false);
            // Other views of the cube learn of its new content as usual.
            Cube()->NotifyClients(kCubeLoaded, this);
        }
        LoadFactsFromCube();
        if (hasFacts) {
            settings_.CopySwitchesByFieldName(facts);
            for (int i = 0; i < facts.Count(); ++i) {
                const TSummaryInfo* u = facts.GetItem(i);
                if (!u->IsUserFact() || settings_.FindByFieldName(u->FieldName))
                    continue;
                TSummaryInfo* added = settings_.Add();
                added->Assign(*u);
                added->State = -1;
                added->ViewModel = this;
            }
            settings_.Renumber();
        }
        resetFromCube();
        if (parts.SavedViews) {
            pivotStates_.Clear();
            if (hasSaved)
                pivotStates_.Assign(saved);
        }
        if (applyLayout && IsActive() && states_)
            applyPivotStateParts(layout);
    });

    // A view holding a text that a file cannot store (a fact of the cube
    // already open, when the file brought none) has no form to compare: its
    // item is written anew, and that save fails naming the text.
    const auto keep = [this](const std::optional<TViewStateParts::Item>& item, QByteArray (TGridInfo::*asApplied)() const)
        -> std::optional<TKeptItem> {
        if (!item)
            return std::nullopt;
        try {
            return TKeptItem{item->Raw, (this->*asApplied)()};
        } catch (const ECubeError&) {
            return std::nullopt;
        }
    };
    const bool active = IsActive();
    keptSettings_ = keep(parts.FactSettings, &TGridInfo::settingsBytes);
    keptSavedViews_ = keep(parts.SavedViews, &TGridInfo::savedViewsBytes);
    keptLayout_ = active ? keep(parts.Layout, &TGridInfo::layoutBytes) : std::nullopt;
}

void TGridInfo::SaveToFile(const QString& fileName) {
    TCubeWaitCursor wait;
    TChunkWriter w;
    WriteToStream(w);
    WriteCompressedFile(fileName, w.bytes());
}

void TGridInfo::LoadFromFile(const QString& fileName) {
    if (!Cube())
        throw Exception(kNotBound);
    TCubeWaitCursor wait;
    const QByteArray plain = ReadCompressedFile(fileName);
    // A file holds one view-state object and nothing behind it.
    TChunkReader r(plain);
    readViewState(r, true);
}

}  // namespace tamsel::olap
