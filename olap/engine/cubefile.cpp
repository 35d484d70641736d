/*
 * Saves and loads cube objects and view-state files as tagged chunk streams, compressed whole on
 * disk. A cube is written as an opener tag, a version item, its cache and its fact table, then a
 * closer tag. Reading first parses into a separate TCubeContent and checks it completely; only
 * then does Adopt move it into the cube, so a failed parse leaves the cube as it was. A view-state
 * file wraps one cube object together with three opaque payloads that are kept byte for byte. File
 * loads decompress the whole file, parse it, refuse trailing bytes and apply the result last.
 */
#include "olap/engine/cubefile.h"

#include "base/fileoutput.h"
#include "base/systemreason.h"
#include "olap/engine/cubeerrors.h"
#include "olap/engine/cubeprogress.h"
#include "olap/engine/lzss.h"

#include <QBuffer>
#include <QFile>

namespace tamsel::olap {

namespace {

constexpr qint32 kCubeOpener = 0xC000, kCubeCloser = 0xCFFF;
constexpr qint32 kFileViewOpener = 0x16000, kFileViewCloser = 0x16FFF;
constexpr qint32 kViewCube = 0x16001, kViewFacts = 0x16002, kViewLayout = 0x16003, kViewSaved = 0x16004;

// Every record must name a member of each dimension.
void checkFactTable(const TFactTable& table, const TDimensions& dims, qint64 at) {
    // Member counts are read once per dimension before the row loop. Each cell's member index must
    // lie in [0, count): with 3 members, 0..2 pass and 3 fails, and the failure reports the
    // table's position.
    const int dimCount = int(dims.size());
    std::vector<qint32> counts(static_cast<size_t>(dimCount));
    for (int i = 0; i < dimCount; ++i)
        counts[size_t(i)] = dims[size_t(i)]->GetMemberCount();
    for (int row = 0; row < table.Count(); ++row)
        for (int i = 0; i < dimCount; ++i) {
            const qint32 m = table.DimAt(row, i);
            if (m < 0 || m >= counts[size_t(i)])
                TChunkReader::fail(at);
        }
}

// An absent payload is written as an item holding one four-byte zero value. readKeptItem then
// returns those four bytes, so on reading the payload comes back present, not absent.
void writeKeptItem(TChunkWriter& w, qint32 tag, const std::optional<QByteArray>& payload) {
    if (payload) {
        w.bytesItem(tag, *payload);
    } else {
        w.writeInt32(tag);
        w.writeInt32(4);
        w.writeInt32(0);
    }
}

QByteArray readKeptItem(TChunkReader& r) {
    const qint64 at = r.pos();
    const qint32 size = r.readSize();
    // Sizes below 4 are refused, since the writer never produces a smaller kept item.
    if (size < 4)
        TChunkReader::fail(at);
    return r.readBytes(size);
}

}  // namespace

// ---- the cube object ----------------------------------------------------

void THierCube::WriteToStream(TChunkWriter& w) const {
    // The check comes before any byte is written, so an inactive cube leaves nothing partial in w.
    if (!active_)
        throw ECubeError(QStringLiteral("Невозможно сохранить не активный куб"));
    w.writeInt32(kCubeOpener);
    w.int32Item(0xC001, Version);
    w.nestedItem(0xC004, true, [this](TChunkWriter& o) { Cache.WriteToStream(o); });
    const TFactTable* table = factTable_.get();
    w.nestedItem(0xC005, table != nullptr, [table](TChunkWriter& o) { table->WriteToStream(o); });
    w.writeInt32(kCubeCloser);
}

TCubeContent THierCube::ParseStream(TChunkReader& r) const {
    const qint64 objectAt = r.pos();
    // Parsing fills a local cache with no owner, so the cube's own Cache stays untouched until
    // Adopt.
    TCubeCache cache(nullptr);
    TCubeContent content;
    qint64 tableAt = objectAt;
    // Tags handled here return true; unknown tags return false and are left to readObject.
    r.readObject(kCubeOpener, kCubeCloser, [&](qint32 tag) {
        switch (tag) {
        case 0xC001: {
            const qint32 version = r.int32Payload();
            // A version found in RefusedVersions stops the read with ECubeError.
            if (RefusedVersions.IndexOf(version) >= 0)
                throw ECubeError(QStringLiteral("Cannot read from the stream of an early version"));
            return true;
        }
        case 0xC004:
            // Clearing first means that when the item repeats, only the last one counts; the fact
            // table below is reset for the same reason.
            cache.Clear();
            r.nestedPayload([&] { cache.ReadFromStream(r); });
            return true;
        case 0xC005:
            content.FactTable.reset();
            // The table's start is remembered so that every table-related failure, including the
            // later count and member checks, reports this position.
            tableAt = r.pos();
            r.nestedPayload([&] {
                content.FactTable = TFactTable::ReadFromStream(r);
                if (!content.FactTable)
                    TChunkReader::fail(tableAt);
            });
            return true;
        default:
            return false;
        }
    });
    // A cube becomes active only with both lists, no empty slots and a fact
    // table whose records fit them.
    if (!cache.Dimensions || !cache.Summaries || !content.FactTable)
        TChunkReader::fail(objectAt);
    for (const auto& d : *cache.Dimensions)
        if (!d)
            TChunkReader::fail(objectAt);
    for (const auto& s : *cache.Summaries)
        if (!s)
            TChunkReader::fail(objectAt);
    // The table's columns must match the parsed lists exactly, one per dimension and one per
    // summary.
    if (content.FactTable->DimCount() != int(cache.Dimensions->size()) ||
        content.FactTable->SummaryCount() != int(cache.Summaries->size()))
        TChunkReader::fail(tableAt);
    checkFactTable(*content.FactTable, *cache.Dimensions, tableAt);
    content.Dimensions = std::move(cache.Dimensions);
    content.Summaries = std::move(cache.Summaries);
    return content;
}

void THierCube::Adopt(TCubeContent content) {
    ++generation_;
    Cache.Dimensions = std::move(content.Dimensions);
    Cache.Summaries = std::move(content.Summaries);
    factTable_ = std::move(content.FactTable);
}

// Unlike the load functions, this only swaps in the content: it sets no active flag and fires no
// events or notification.
void THierCube::ReadFromStream(TChunkReader& r) { Adopt(ParseStream(r)); }

void THierCube::completeLoad(TCubeContent content, bool notify) {
    Adopt(std::move(content));
    active_ = true;
    if (AfterOpen)
        AfterOpen(this);
    if (notify)
        NotifyClients(kCubeLoaded);
}

void THierCube::ActivateWith(TCubeContent content, bool notify) {
    if (BeforeOpen)
        BeforeOpen(this);
    completeLoad(std::move(content), notify);
}

void THierCube::LoadFromStream(TChunkReader& r, bool notify) {
    // While loading_ is set the stream is not parsed at all; only streamedActive_ is recorded.
    if (loading_) {
        streamedActive_ = true;
        return;
    }
    if (BeforeOpen)
        BeforeOpen(this);
    completeLoad(ParseStream(r), notify);
}

void THierCube::LoadFromFile(const QString& fileName) {
    if (BeforeOpen)
        BeforeOpen(this);
    TCubeContent content;
    {
        // The wait cursor is scoped to reading and parsing, so it is gone before AfterOpen runs
        // and clients are notified.
        TCubeWaitCursor wait;
        const QByteArray plain = ReadCompressedFile(fileName);
        TChunkReader r(plain);
        content = ParseStream(r);
        // Bytes left after the cube's closer count as damage and are reported at the current
        // position.
        if (r.remaining() != 0)
            TChunkReader::fail(r.pos());
    }
    completeLoad(std::move(content), true);
}

// ---- view-state files -----------------------------------------------------

TViewStateParts TViewStateFile::Parse(const THierCube& cube, TChunkReader& r) {
    TViewStateParts p;
    // Each kept item stores its raw bytes together with its start position.
    const auto kept = [&r](std::optional<TViewStateParts::Item>& item) {
        const qint64 at = r.pos();
        item = TViewStateParts::Item{readKeptItem(r), at};
    };
    r.readObject(kFileViewOpener, kFileViewCloser, [&](qint32 tag) {
        switch (tag) {
        case kViewCube: {
            std::optional<TCubeContent> content;
            // A repeated cube item replaces the earlier content; a failing parse throws out of
            // Parse.
            r.nestedPayload([&] { content = cube.ParseStream(r); });
            if (content)
                p.Content = std::move(content);
            return true;
        }
        case kViewFacts: kept(p.FactSettings); return true;
        case kViewSaved: kept(p.SavedViews); return true;
        case kViewLayout: kept(p.Layout); return true;
        default: return false;
        }
    });
    return p;
}

// The cube is activated without notifying clients. Item positions are dropped and only the raw
// bytes are stored. A part missing from the file resets the stored payload to empty.
void TViewStateFile::apply(THierCube& cube, TViewStateParts parts) {
    if (parts.Content)
        cube.ActivateWith(std::move(*parts.Content), false);
    const auto raw = [](const std::optional<TViewStateParts::Item>& item) {
        return item ? std::optional<QByteArray>(item->Raw) : std::nullopt;
    };
    FactSettings = raw(parts.FactSettings);
    SavedViews = raw(parts.SavedViews);
    Layout = raw(parts.Layout);
}

void TViewStateFile::ReadFromStream(THierCube& cube, TChunkReader& r) { apply(cube, Parse(cube, r)); }

void TViewStateFile::Write(TChunkWriter& w, const THierCube& cube, const std::optional<QByteArray>& factSettings,
                           const std::optional<QByteArray>& savedViews, const std::optional<QByteArray>& layout) {
    // Code 25 is the message table's text for refusing to save an inactive cube.
    if (!cube.Active())
        throw Exception(CubeMessage(25));
    w.writeInt32(kFileViewOpener);
    // Items are written in the order cube, facts, saved views, layout; the reader matches them by
    // tag, so it does not depend on this order.
    w.nestedItem(kViewCube, true, [&cube](TChunkWriter& o) { cube.WriteToStream(o); });
    writeKeptItem(w, kViewFacts, factSettings);
    writeKeptItem(w, kViewSaved, savedViews);
    writeKeptItem(w, kViewLayout, layout);
    w.writeInt32(kFileViewCloser);
}

void TViewStateFile::WriteToStream(const THierCube& cube, TChunkWriter& w) const {
    Write(w, cube, FactSettings, SavedViews, Layout);
}

void TViewStateFile::LoadFromFile(THierCube& cube, const QString& fileName) {
    TCubeWaitCursor wait;
    const QByteArray plain = ReadCompressedFile(fileName);
    TChunkReader r(plain);
    // The whole file is parsed before apply, so a damaged file changes neither the cube nor the
    // stored payloads.
    TViewStateParts parts = Parse(cube, r);
    if (r.remaining() != 0)
        TChunkReader::fail(r.pos());
    apply(cube, std::move(parts));
}

void TViewStateFile::SaveToFile(const THierCube& cube, const QString& fileName) const {
    TCubeWaitCursor wait;
    TChunkWriter w;
    WriteToStream(cube, w);
    WriteCompressedFile(fileName, w.bytes());
}

// ---- files ------------------------------------------------------------------

QByteArray ReadCompressedFile(const QString& fileName) {
    QFile file(fileName);
    // The open failure names the file and adds the system's reason.
    if (!file.open(QIODevice::ReadOnly))
        throw ECubeError(
            QStringLiteral("Невозможно открыть файл %1: %2").arg(fileName, base::SystemReason(file.errorString())));
    QByteArray plain;
    QBuffer out(&plain);
    out.open(QIODevice::WriteOnly);
    DecompressStream(file, out);
    return plain;
}

void WriteCompressedFile(const QString& fileName, const QByteArray& plain) {
    // The input is copied because QBuffer takes a non-const QByteArray pointer, even though here
    // it is only read from.
    QByteArray source = plain;
    QBuffer in(&source);
    in.open(QIODevice::ReadOnly);
    QByteArray packed;
    QBuffer out(&packed);
    out.open(QIODevice::WriteOnly);
    CompressStream(in, out);
    QString reason;
    // WriteWholeFile reports its failure reason through the out parameter, and that reason goes
    // into the ECubeError message.
    if (!base::WriteWholeFile(fileName, packed, &reason))
        throw ECubeError(QStringLiteral("Невозможно записать файл %1: %2").arg(fileName, reason));
}

}  // namespace tamsel::olap
