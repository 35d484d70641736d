// The expanded label paths of an axis, kept across a rebuild of its label
// tree: before the tree is freed its expanded nodes are captured (member,
// dimension and depth of each, nested as in the tree), and after the new
// tree is built they are opened again where the same member of the same
// dimension is still listed (TGridInfo::ReopenNodes). Saved views keep
// their own captures.
#pragma once

#include "olap/engine/chunkstream.h"
#include "olap/engine/labelnodes.h"

#include <memory>
#include <vector>

namespace tamsel::olap {

class TOpenDimNodes;

struct TOpenDimNode {
    TOpenDimNode* Parent = nullptr;
    // The open nodes below; null when the label had no children list.
    std::unique_ptr<TOpenDimNodes> Children;
    int Member = -1;
    int DepthPlusOne = 1;  // kept in the file, not used for matching
    int Dimension = -1;
};

class TOpenDimNodes {
public:
    // Nesting the stream reader accepts: far more levels than any label
    // tree has, few enough that a damaged file cannot exhaust the stack.
    static constexpr int kMaxDepth = 256;

    int Count() const { return int(items_.size()); }
    TOpenDimNode* Items(int i) const { return items_.at(size_t(i)).get(); }
    TOpenDimNode* Add(TOpenDimNode* parent, int member, int depthPlusOne, int dimension);
    void Clear() { items_.clear(); }
    bool Empty() const { return items_.empty(); }
    // The expanded nodes of a label list (and, nested, of their children).
    void Capture(const TLabelNodes* tree);
    void Assign(const TOpenDimNodes& source);

    // The open node list object of the cube file (opener 0xF000).
    void WriteToStream(TChunkWriter& w) const;
    void ReadFromStream(TChunkReader& r) { read(r, nullptr, 0); }

private:
    void capture(const TLabelNodes* tree, TOpenDimNode* parent);
    void read(TChunkReader& r, TOpenDimNode* parent, int depth);

    std::vector<std::unique_ptr<TOpenDimNode>> items_;
};

}  // namespace tamsel::olap
