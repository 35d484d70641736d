// The nodes a pivot view lays its data out with: row and column labels
// (TLabelNode, a tree per axis), the caption cell of each labelled
// dimension with its level buttons (TCaptionNode), and the header tree of
// the data columns (TSubLevelNode: fact, aggregate function, sub-function).
//
// The view model (TGridInfo) builds, expands, collapses and flattens these
// trees; the pivot grid writes the screen rectangles back into them and
// finds them again under the mouse with the hit tests below. Nodes live
// until the next rebuild of their tree; a client must not keep pointers to
// them across a notification that rebuilds the trees (update kinds 0, 1, 6,
// 8 and 9) or across the collapse of an ancestor.
//
// Invariant of every label list (the top level and every Children list):
// the members first, then exactly one total node (member -1) as the last
// entry. The total node of a Children list stands for its parent: when the
// parent is expanded, the parent's own row or column becomes that total.
#pragma once

#include <QString>
#include <memory>
#include <vector>

namespace tamsel::olap {

class TDimension;
class TSummaryInfo;
class TLabelNode;
class TCaptionNode;
class TSubLevelNode;

// A rectangle in the grid's coordinates; both bounds are inside.
struct TNodeRect {
    int Left = 0;
    int Top = 0;
    int Right = -1;
    int Bottom = -1;

    bool Contains(int x, int y) const { return x >= Left && x <= Right && y >= Top && y <= Bottom; }
    bool IsEmpty() const { return Right < Left || Bottom < Top; }
};

// An expand/collapse button of a label, or a level button of a caption.
struct TGridButton {
    TLabelNode* LabelOwner = nullptr;      // set for a label's button
    TCaptionNode* CaptionOwner = nullptr;  // set for a caption's buttons
    TNodeRect Rect;
    bool Hot = false;  // kept by the drawing grid
};

using TLabelNodes = std::vector<std::unique_ptr<TLabelNode>>;

class TLabelNode {
public:
    int Member = -1;  // member index of Dimension, -1 for a total node
    int Dimension = -1;  // index in the cube's dimension list
    TDimension* DimensionObject = nullptr;
    TLabelNode* Parent = nullptr;  // null at the top level
    std::unique_ptr<TLabelNodes> Children;  // created on expansion
    bool Expandable = false;
    // The first level expansion opens lies in the node's own (hierarchical)
    // dimension rather than in the next dimension of the axis.
    bool ExpandsOwnLevel = false;
    bool Expanded = false;
    std::unique_ptr<TGridButton> Button;  // present when Expandable
    int Level = 1;  // hierarchy level within its dimension, 1 at the top
    // Label column (row axis) or label row (column axis): (Level - 1) plus
    // the shown level counts of the axis' dimensions before this one.
    int Depth = 0;
    TNodeRect Rect;  // written by the grid
    // Column labels only: the fact-level header nodes under this label.
    std::vector<TSubLevelNode*> Headers;
    TNodeRect ExportCells;  // written by the grid export
    // Position in the flattened list of its axis; -1 when not listed
    // (collapsed away, hidden total, or expanded into its children).
    int FlatIndex = -1;

    bool IsTotal() const { return Member == -1; }
    // "Итого" for a total node, else the member's caption.
    QString GetCaption() const;
    // Appends a child (creating the Children list on the first one).
    TLabelNode* AddChild(int member, int dimension, TDimension* dimensionObject, int level, int depth);
};

class TCaptionNode {
public:
    int Dimension = -1;
    TDimension* DimensionObject = nullptr;
    int ShownLevels = 1;
    bool CanShowNextLevel = false;  // hierarchical and ShownLevels < its level count
    bool CanHideLevel = false;      // hierarchical and ShownLevels > 1
    std::unique_ptr<TGridButton> NextLevelButton;  // present when CanShowNextLevel
    std::unique_ptr<TGridButton> HideLevelButton;  // present when CanHideLevel
    TNodeRect Rect;
};

using TCaptionNodes = std::vector<std::unique_ptr<TCaptionNode>>;
using TSubLevelNodes = std::vector<std::unique_ptr<TSubLevelNode>>;

// Kinds of header nodes.
enum TSubLevelKind : int { slFact = 0, slFunction = 1, slSubFunction = 2 };

class TSubLevelNode {
public:
    TSubLevelNode* Parent = nullptr;
    std::unique_ptr<TSubLevelNodes> Children;
    TLabelNode* ColumnLabel = nullptr;  // null when there are no column dimensions
    int Kind = slFact;
    int Fact = -1;  // index into the view's fact settings
    TSummaryInfo* Item = nullptr;
    int Function = 0;     // 0 .. 10
    int SubFunction = 0;  // 0 .. 8
    TNodeRect Rect;
    TNodeRect ExportCells;

    // By kind: the fact's display name, the function's or the
    // sub-function's caption; empty for another kind.
    QString GetCaption() const;
    TSubLevelNode* AddChild(int kind);
};

// Depth-first search of a label list, entering the children of expanded
// nodes, for the node whose Rect holds the point; button receives its
// button when the point is on it too. Null when no node holds the point.
TLabelNode* FindLabelNodeAt(const TLabelNodes* list, int x, int y, TGridButton*& button);
// The caption whose Rect holds the point; button: its next-level button
// when the point is on it, else its hide-level button when on that.
TCaptionNode* FindCaptionNodeAt(const TCaptionNodes* captions, int x, int y, TGridButton*& button);
// The header node whose Rect holds the point, searching a node's children
// when the node itself does not hold it.
TSubLevelNode* FindSubLevelNodeAt(const TSubLevelNodes* headers, int x, int y);

}  // namespace tamsel::olap
