// Cube files (".hc"): the LZSS-compressed view state of a pivot view — the
// cube object followed by the view's fact settings, saved views and current
// layout.
//
// This module reads and writes the cube object and carries the other three
// items through unchanged: reading keeps their bytes, writing puts them
// back, so a file that is read and written again comes out byte for byte
// the same. (The pivot view model will parse them.) Files are built in
// memory, compressed and written through QSaveFile, so a failure never
// leaves a damaged or truncated file where a good one was.
#pragma once

#include "olap/engine/hiercube.h"

#include <QByteArray>
#include <QString>
#include <optional>

namespace tamsel::olap {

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

private:
    struct Parsed;
    static Parsed parse(const THierCube& cube, TChunkReader& r);
    void apply(THierCube& cube, Parsed parsed);
};

// The whole content of a file, decompressed; ECubeError when it cannot be
// read.
QByteArray ReadCompressedFile(const QString& fileName);
// Compresses the bytes and writes them as the file's new content through
// QSaveFile; ECubeError (with the system's reason) when that fails, in
// which case the old file is left as it was.
void WriteCompressedFile(const QString& fileName, const QByteArray& plain);

}  // namespace tamsel::olap
