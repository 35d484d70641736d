/*
 * Gives captions, child creation and hit tests for a pivot view's label, caption and header nodes.
 * Children lists are created on the first AddChild and own their nodes. The hit tests search depth
 * first over the Rects the grid wrote.
 */
#include "olap/engine/labelnodes.h"

#include "olap/engine/cubenames.h"
#include "olap/engine/dimension.h"
#include "olap/engine/summarysettings.h"

namespace tamsel::olap {

QString TLabelNode::GetCaption() const {
    if (IsTotal())
        return QStringLiteral("Итого");
    return DimensionObject ? DimensionObject->GetMemberCaption(Member) : QString();
}

// Only appends, so the caller must add a list's total node last to keep it the final entry. The
// pointer returned stays valid until that list is rebuilt.
TLabelNode* TLabelNode::AddChild(int member, int dimension, TDimension* dimensionObject, int level, int depth) {
    if (!Children)
        Children = std::make_unique<TLabelNodes>();
    auto node = std::make_unique<TLabelNode>();
    node->Member = member;
    node->Dimension = dimension;
    node->DimensionObject = dimensionObject;
    node->Parent = this;
    node->Level = level;
    node->Depth = depth;
    Children->push_back(std::move(node));
    return Children->back().get();
}

QString TSubLevelNode::GetCaption() const {
    switch (Kind) {
    case slFact: return Item ? Item->DisplayName() : QString();
    case slFunction: return GetFunctionCaption(Function);
    case slSubFunction: return GetSubFunctionCaption(SubFunction);
    default: return QString();
    }
}

// The child copies its parent's column label, fact, summary item and function, so a sub-function
// node below a function node knows all three; only the kind is new.
TSubLevelNode* TSubLevelNode::AddChild(int kind) {
    if (!Children)
        Children = std::make_unique<TSubLevelNodes>();
    auto node = std::make_unique<TSubLevelNode>();
    node->Parent = this;
    node->Kind = kind;
    node->ColumnLabel = ColumnLabel;
    node->Fact = Fact;
    node->Item = Item;
    node->Function = Function;
    Children->push_back(std::move(node));
    return Children->back().get();
}

TLabelNode* FindLabelNodeAt(const TLabelNodes* list, int x, int y, TGridButton*& button) {
    button = nullptr;
    if (!list)
        return nullptr;
    for (const auto& node : *list) {
        // A node holding the point is returned before its children are searched, and children of
        // collapsed nodes are never searched.
        if (node->Rect.Contains(x, y)) {
            if (node->Button && node->Button->Rect.Contains(x, y))
                button = node->Button.get();
            return node.get();
        }
        if (node->Expanded)
            if (TLabelNode* found = FindLabelNodeAt(node->Children.get(), x, y, button))
                return found;
    }
    return nullptr;
}

TCaptionNode* FindCaptionNodeAt(const TCaptionNodes* captions, int x, int y, TGridButton*& button) {
    button = nullptr;
    if (!captions)
        return nullptr;
    for (const auto& node : *captions) {
        if (!node->Rect.Contains(x, y))
            continue;
        // When the two buttons overlap, the next-level button takes precedence.
        if (node->NextLevelButton && node->NextLevelButton->Rect.Contains(x, y))
            button = node->NextLevelButton.get();
        else if (node->HideLevelButton && node->HideLevelButton->Rect.Contains(x, y))
            button = node->HideLevelButton.get();
        return node.get();
    }
    return nullptr;
}

TSubLevelNode* FindSubLevelNodeAt(const TSubLevelNodes* headers, int x, int y) {
    if (!headers)
        return nullptr;
    for (const auto& node : *headers) {
        if (node->Rect.Contains(x, y))
            return node.get();
        // Unlike label children, header children are searched whatever the parent's state.
        if (TSubLevelNode* found = FindSubLevelNodeAt(node->Children.get(), x, y))
            return found;
    }
    return nullptr;
}

}  // namespace tamsel::olap
