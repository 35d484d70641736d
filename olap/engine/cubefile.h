// Cube files (".hc"): the LZSS-compressed view state of a pivot view — the
// cube object followed by the view's fact settings, saved views and current
// layout.
//
// This module reads and writes the cube object and the view-state
// container; the pivot view model (TGridInfo) parses and writes the other
// three items. TViewStateFile carries them through unchanged for a reader
// without a view: reading keeps their bytes, writing puts them back, so a
// file that is read and written again comes out byte for byte the same.
// Files are built in memory, compressed and written through
// base::TFileOutput, so a failure never leaves a damaged or truncated file
// where a good one was.
#pragma once

#include "olap/engine/hiercube.h"

#include <QByteArray>
#include <QString>
#include <optional>

namespace tamsel::olap {

// The items of a view-state object as read: the cube object parsed (not
// yet part of a cube), the other three kept as their payload bytes (the
// presence flag and the object) with the reader position of their size, so
// that the pivot view model can parse them from there.
struct TViewStateParts {
    struct Item {
        QByteArray Raw;
        qint64 At = 0;
    };
    std::optional<TCubeContent> Content;  // 0x16001
    std::optional<Item> FactSettings;     // 0x16002
    std::optional<Item> SavedViews;       // 0x16004
    std::optional<Item> Layout;           // 0x16003
};

class TViewStateFile {
public:
    // Items of the view state kept as they were read: the payload behind
    // the item's size (presence flag and object). Empty: not in the stream.
    std::optional<QByteArray> FactSettings;  // 0x16002
    std::optional<QByteArray> SavedViews;    // 0x16004
    std::optional<QByteArray> Layout;        // 0x16003

    // Reads a view-state object: the cube item into the cube (as
    // THierCube::LoadFromStream without client notification), the others
    // kept. The cube changes only when its item was read and validated.
    void ReadFromStream(THierCube& cube, TChunkReader& r);
    // Writes the view state of an active cube ("Невозможно сохранить не
    // активный Куб в поток" otherwise); items never read are written as
    // absent (flag 0).
    void WriteToStream(const THierCube& cube, TChunkWriter& w) const;

    void LoadFromFile(THierCube& cube, const QString& fileName);
    void SaveToFile(const THierCube& cube, const QString& fileName) const;

    // Reads a view-state object without changing anything.
    static TViewStateParts Parse(const THierCube& cube, TChunkReader& r);
    // Writes a view-state object of an active cube with the given payloads
    // of the other three items (absent ones with flag 0).
    static void Write(TChunkWriter& w, const THierCube& cube, const std::optional<QByteArray>& factSettings,
                      const std::optional<QByteArray>& savedViews, const std::optional<QByteArray>& layout);

private:
    void apply(THierCube& cube, TViewStateParts parts);
};

// The whole content of a file, decompressed; ECubeError when it cannot be
// read.
QByteArray ReadCompressedFile(const QString& fileName);
// Compresses the bytes and writes them as the file's new content through
// base::TFileOutput; ECubeError (with the file's name and the system's
// reason) when that fails, in which case the old file is left as it was.
void WriteCompressedFile(const QString& fileName, const QByteArray& plain);

}  // namespace tamsel::olap
