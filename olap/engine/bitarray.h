// A packed bit array (visible members of a dimension, for instance).
//
// Bit i is bit (i mod 16) of 16-bit word (i div 16), least significant
// first; the byte size is always a whole number of words. New bits take the
// default value. An array of size 0 has no memory, and every bit access
// outside 0 .. Size - 1 raises EArrayError, unless AutoGrow lets SetBit
// grow the array.
#pragma once

#include "olap/engine/chunkstream.h"

#include <QtGlobal>
#include <vector>

namespace tamsel::olap {

class TBitArray {
public:
    TBitArray(int size, quint8 defaultValue);

    int Size() const { return size_; }
    int ByteSize() const { return int(bytes_.size()); }
    bool AutoGrow = false;
    quint8 DefaultValue() const { return defaultValue_; }

    void SetSize(int n);
    bool GetBit(int i) const;
    void SetBit(int i, bool value);
    void Clear() { SetSize(0); }
    void Assign(const TBitArray& source);
    // True when every bit is set.
    bool AllSet() const;

    // The bit array object of the cube stream (opener 0x14000).
    void WriteToStream(TChunkWriter& w) const;
    void ReadFromStream(TChunkReader& r);

private:
    int size_ = 0;
    quint8 defaultValue_ = 0;
    std::vector<quint8> bytes_;
};

}  // namespace tamsel::olap
