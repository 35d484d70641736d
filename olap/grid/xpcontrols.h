// Small controls shared by the pivot grid and the cube dialogs:
//
//   TxhPanel           a panel with bevels and an optional gradient face
//                      (the "XP" look of dimension buttons and grid cells);
//   TQuickMenu         a popup menu whose items carry integer tags, with a
//                      few context slots its user fills before showing it;
//   TXPCheckListBox    a check list drawn with the program's check glyphs;
//   TXPCheckTreeView   a tree of TXPCheckTreeNode with three-state check
//                      boxes that, in tree mode, check whole subtrees and
//                      show parents checked, unchecked or grayed after
//                      their children;
//   TXHButton          a flat button with an etched frame while the mouse
//                      is elsewhere.
//
// The pictures (check glyphs, grid buttons, header icons) are our own,
// painted at their fixed sizes; LoadResBitmap hands them out by name.
#pragma once

#include <QColor>
#include <QListWidget>
#include <QMenu>
#include <QPixmap>
#include <QToolButton>
#include <QTreeWidget>
#include <QWidget>
#include <cmath>
#include <functional>

class QActionGroup;
class QPainter;

namespace tamsel::olap {

class TCaptionNode;
class TLabelNode;
class TSubLevelNode;

// v rounded to the nearest integer, halves to the even one, as the grid
// rounds every scaled size.
inline int RoundHalfEven(double v) { return int(std::nearbyint(v)); }

// A picture by name ("XPCHECK", "DROPDOWN", "SUMMARIES", "xhValueOpen",
// ...); a null pixmap for a name that has none. Backgrounds are
// transparent.
QPixmap LoadResBitmap(const QString& name);

// ---- gradients ---------------------------------------------------------------

// The shade of a colour: every channel c becomes min(255, Round(255 *
// (c / 255)^k)); k below 1 lightens, above 1 darkens.
QColor XPShade(const QColor& base, double k);
// Fills rect in bands from first (top) to last (bottom). bands below 2
// fill it with first; otherwise N = max(2, min(bands, height)) bands of
// height div N rows each, band i in first + (last - first) * i / (N - 1)
// per channel, and the rows left at the bottom in last.
void XPVerticalGradient(QPainter& p, const QRect& rect, const QColor& first, const QColor& last, int bands);
// The XP face of a rectangle in a base colour: light to dark in three
// vertical gradients (the upper fifth, the middle, the lower fifth) and a
// shaded strip three pixels wide along the right edge.
void XPGradient(QPainter& p, const QRect& rect, const QColor& base);

// Raised (light top and left, dark bottom and right) or sunken frame of a
// given width along the inside of rect.
void DrawFrame3D(QPainter& p, QRect& rect, bool raised, int width = 1);

// ---- TxhPanel -------------------------------------------------------------------

enum TPanelBevel { bvNone, bvLowered, bvRaised };

class TxhPanel : public QWidget {
    Q_OBJECT
public:
    explicit TxhPanel(QWidget* parent = nullptr);

    bool XPStyle() const { return xpStyle_; }
    void SetXPStyle(bool value);
    QColor Color() const { return color_; }
    void SetColor(const QColor& value);
    TPanelBevel BevelOuter() const { return bevelOuter_; }
    void SetBevelOuter(TPanelBevel value);
    TPanelBevel BevelInner() const { return bevelInner_; }
    void SetBevelInner(TPanelBevel value);
    int BevelWidth() const { return bevelWidth_; }
    void SetBevelWidth(int value);
    int BorderWidth() const { return borderWidth_; }
    void SetBorderWidth(int value);
    // The area inside the bevels and the border.
    QRect InnerRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    // The outer bevel, the border in the panel colour, the inner bevel and
    // the face (gradient or plain); no caption. Subclasses paint it first.
    void PaintPanel(QPainter& p);

private:
    bool xpStyle_ = false;
    QColor color_;
    TPanelBevel bevelOuter_ = bvRaised;
    TPanelBevel bevelInner_ = bvNone;
    int bevelWidth_ = 1;
    int borderWidth_ = 0;
};

// ---- TQuickMenu -------------------------------------------------------------------

class TQuickMenuItem : public QAction {
    Q_OBJECT
public:
    TQuickMenuItem(const QString& caption, int tag, QObject* parent);
    int Tag;
};

class TQuickMenu : public QMenu {
    Q_OBJECT
public:
    explicit TQuickMenu(QWidget* parent = nullptr);

    // Appends an enabled item: mode 0 checked, 1 checked radio item, 2
    // plain. A caption "-" makes a separator.
    TQuickMenuItem* AddItem(const QString& caption, int mode, int tag);
    // Removes every item.
    void Clear();
    QList<TQuickMenuItem*> Items() const;
    // The first item with the tag; null when none.
    TQuickMenuItem* ItemByTag(int tag) const;
    // Pops the menu up at the control's client point (x, y).
    void PopupAt(QWidget* control, int x, int y);
    // What a click on an item does: SelectedTag becomes its tag and, for a
    // tag of 0 or more, OnItemClick is called (a separator, tag -1, does
    // nothing).
    void ItemClicked(TQuickMenuItem* item);

    std::function<void(TQuickMenu*)> OnItemClick;
    int SelectedTag = -1;

    // Context of the click that opened the menu (filled by its user).
    TCaptionNode* CaptionNode = nullptr;
    TLabelNode* LabelNode = nullptr;
    TSubLevelNode* HeaderNode = nullptr;
    bool IsColumn = false;

private:
    QActionGroup* radioGroup_;
};

// ---- TXPCheckListBox ---------------------------------------------------------------

class TXPCheckListBox : public QListWidget {
    Q_OBJECT
public:
    explicit TXPCheckListBox(QWidget* parent = nullptr);

    // Appends a checkable item.
    QListWidgetItem* AddItem(const QString& text, Qt::CheckState state = Qt::Unchecked);
    Qt::CheckState State(int index) const;
    void SetState(int index, Qt::CheckState state);
    bool Checked(int index) const { return State(index) == Qt::Checked; }
    void SetChecked(int index, bool checked) { SetState(index, checked ? Qt::Checked : Qt::Unchecked); }
    int GlyphWidth() const { return glyphWidth_; }
    int GlyphHeight() const { return glyphHeight_; }

private:
    int glyphWidth_;
    int glyphHeight_;
};

// ---- TXPCheckTreeView ---------------------------------------------------------------

enum TTreeCheckMode { cmSingle, cmTree };

// Check states of a node.
enum TXPCheckState : quint8 { csUnchecked = 0, csChecked = 1, csGrayed = 2 };

class TXPCheckTreeView;

class TXPCheckTreeNode : public QTreeWidgetItem {
public:
    explicit TXPCheckTreeNode(const QString& text = QString());

    // 0 unchecked, 1 checked, 2 grayed.
    quint8 CheckState() const { return state_; }
    // The state image: check state + 1.
    int StateIndex() const { return state_ + 1; }
    TXPCheckTreeNode* ParentNode() const;
    TXPCheckTreeNode* ChildNode(int i) const;
    TXPCheckTreeView* TreeView() const;

private:
    friend void SetNodeState(TXPCheckTreeNode* node, int state);
    quint8 state_ = csUnchecked;
};

// Stores the state into the node alone (and its shown check box).
void SetNodeState(TXPCheckTreeNode* node, int state);
// In a tree of check mode cmTree: the node and all its descendants get the
// state, then its ancestors are recomputed from their children. Otherwise
// only the node gets it.
void SetNodeCheckState(TXPCheckTreeNode* node, int state);

class TXPCheckTreeView : public QTreeWidget {
    Q_OBJECT
public:
    explicit TXPCheckTreeView(QWidget* parent = nullptr);

    TTreeCheckMode CheckMode = cmTree;
    // A check box clicked: the node and its new state, which the handler
    // may change before it is applied.
    std::function<void(TXPCheckTreeView* sender, TXPCheckTreeNode* item, int& state)> OnCheckTreeItem;

    // Appends a node under parent (at the top level for null).
    TXPCheckTreeNode* AddNode(TXPCheckTreeNode* parent, const QString& text);
    TXPCheckTreeNode* NodeAt(const QPoint& viewportPos) const;
    static TXPCheckTreeNode* AsNode(QTreeWidgetItem* item);
    // Where a node's check box is drawn, in viewport coordinates; empty
    // when the node is not shown.
    QRect StateIconRect(const QTreeWidgetItem* item) const;
    // With cmTree: every leaf that has a parent has the parent recomputed
    // (after a tree was filled with leaf states).
    void UpdateParentStates();
    // A parent's state from its children: the first child's, or grayed as
    // soon as one child differs; then its own parent, up to the root.
    void RecomputeParent(TXPCheckTreeNode* parent);

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
};

// ---- TXHButton ----------------------------------------------------------------------

class TXHButton : public QToolButton {
    Q_OBJECT
public:
    explicit TXHButton(QWidget* parent = nullptr);
    // Flat (auto-raise) at creation.
    bool Flat() const { return autoRaise(); }
    void SetFlat(bool value) { setAutoRaise(value); }

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace tamsel::olap
