/*
 * Keeps a tree of expanded label nodes. Capture copies it from a label tree, Assign deep-copies
 * another capture, and the stream methods write and read it as nested tagged objects. Each list
 * owns its nodes through unique pointers, and each node owns its child list. Parent points back up
 * without owning anything.
 */
#include "olap/engine/opennodes.h"

#include <functional>

namespace tamsel::olap {

namespace {

// Opener, closer and item tags of the open node list and of one node in the chunk stream.
constexpr qint32 kOpenListOpener = 0xF000, kOpenListCloser = 0xFFFF, kOpenListItem = 0xF001;
constexpr qint32 kNodeOpener = 0xE000, kNodeCloser = 0xEFFF, kNodeData = 0xE001, kNodeChildren = 0xE002;

}  // namespace

// Nodes sit behind unique pointers, so the returned pointer stays valid when items_ grows.
TOpenDimNode* TOpenDimNodes::Add(TOpenDimNode* parent, int member, int depthPlusOne, int dimension) {
    auto node = std::make_unique<TOpenDimNode>();
    node->Parent = parent;
    node->Member = member;
    node->DepthPlusOne = depthPlusOne;
    node->Dimension = dimension;
    items_.push_back(std::move(node));
    return items_.back().get();
}

void TOpenDimNodes::Capture(const TLabelNodes* tree) {
    items_.clear();
    capture(tree, nullptr);
}

// Only expanded labels are recorded, and a collapsed label's subtree is skipped whole. An expanded
// label that has a children list gets a child list here even when none of its children is open.
void TOpenDimNodes::capture(const TLabelNodes* tree, TOpenDimNode* parent) {
    if (!tree)
        return;
    for (const auto& label : *tree) {
        if (!label->Expanded)
            continue;
        TOpenDimNode* open = Add(parent, label->Member, label->Depth + 1, label->Dimension);
        if (label->Children) {
            open->Children = std::make_unique<TOpenDimNodes>();
            open->Children->capture(label->Children.get(), open);
        }
    }
}

void TOpenDimNodes::Assign(const TOpenDimNodes& source) {
    if (&source == this)
        return;
    items_.clear();
    // The lambda calls itself through the std::function it captures by reference. Each copied
    // child points to its new parent, not to the source's.
    const std::function<void(const TOpenDimNodes&, TOpenDimNodes&, TOpenDimNode*)> copy =
        [&copy](const TOpenDimNodes& from, TOpenDimNodes& to, TOpenDimNode* parent) {
            for (const auto& n : from.items_) {
                TOpenDimNode* c = to.Add(parent, n->Member, n->DepthPlusOne, n->Dimension);
                if (n->Children) {
                    c->Children = std::make_unique<TOpenDimNodes>();
                    copy(*n->Children, *c->Children, c);
                }
            }
        };
    copy(source, *this, nullptr);
}

void TOpenDimNodes::WriteToStream(TChunkWriter& w) const {
    w.writeInt32(kOpenListOpener);
    for (const auto& n : items_) {
        w.nestedItem(kOpenListItem, true, [&n](TChunkWriter& o) {
            o.writeInt32(kNodeOpener);
            // The data item holds exactly three int32 values, the 12 bytes that read insists on.
            const qint64 at = o.beginItem(kNodeData);
            o.writeInt32(n->Member);
            o.writeInt32(n->DepthPlusOne);
            o.writeInt32(n->Dimension);
            o.endItem(at);
            WriteObjectItem(o, kNodeChildren, n->Children.get());
            o.writeInt32(kNodeCloser);
        });
    }
    w.writeInt32(kOpenListCloser);
}

void TOpenDimNodes::read(TChunkReader& r, TOpenDimNode* parent, int depth) {
    const qint64 objectAt = r.pos();
    // Checked before anything is read, so a list nested deeper than kMaxDepth levels fails at its
    // own start.
    if (depth > kMaxDepth)
        TChunkReader::fail(objectAt);
    items_.clear();
    r.readObject(kOpenListOpener, kOpenListCloser, [&](qint32 tag) {
        if (tag != kOpenListItem)
            return false;
        const qint64 at = r.pos();
        auto node = std::make_unique<TOpenDimNode>();
        node->Parent = parent;
        const bool present = r.nestedPayload([&] {
            r.readObject(kNodeOpener, kNodeCloser, [&](qint32 nodeTag) {
                switch (nodeTag) {
                case kNodeData: {
                    const qint64 dataAt = r.pos();
                    if (r.readSize() != 12)
                        TChunkReader::fail(dataAt);
                    node->Member = r.readInt32();
                    node->DepthPlusOne = r.readInt32();
                    node->Dimension = r.readInt32();
                    return true;
                }
                case kNodeChildren: {
                    auto children = std::make_unique<TOpenDimNodes>();
                    // When the children item is absent, the node has no child list. The children
                    // read here take this node as Parent, and its address survives the move into
                    // items_.
                    if (r.nestedPayload([&] { children->read(r, node.get(), depth + 1); }))
                        node->Children = std::move(children);
                    else
                        node->Children.reset();
                    return true;
                }
                default: return false;
                }
            });
        });
        if (!present)
            TChunkReader::fail(at);  // an open node list has no empty slots
        items_.push_back(std::move(node));
        return true;
    });
}

}  // namespace tamsel::olap
