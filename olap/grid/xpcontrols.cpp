/*
 * Paints the grid's bevelled and gradient faces and implements the small controls declared beside
 * them. The gradient helpers are built on MulDiv and XPShade. DrawFrame3D shrinks the rectangle it
 * is given, so callers can stack frames, and TxhPanel and TXHButton paint with these helpers. Both
 * check views install XPCheckDelegate, which paints a named picture over the style's check box;
 * the tree view asks the same delegate where that box is, so its hit tests match the painting. A
 * tree node's check state lives in its state_ and reaches Qt::CheckStateRole through SetNodeState.
 */
#include "olap/grid/xpcontrols.h"

#include "olap/grid/syscolors.h"

#include <QActionGroup>
#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>
#include <algorithm>
#include <cmath>

namespace tamsel::olap {

namespace {

// a * b / c rounded to the nearest integer, halves away from zero.
int MulDiv(int a, int b, int c) {
    // The product is taken in 64 bits so that a large a * b cannot overflow int before the
    // division. c must not be zero.
    const qint64 p = qint64(a) * b;
    const qint64 half = c / 2;
    // For a positive c, half is added or subtracted by sign before truncating division. Example:
    // MulDiv(1, 255, 2) gives 256 / 2 = 128, and MulDiv(1, -255, 2) gives -256 / 2 = -128.
    return int(p >= 0 ? (p + half) / c : (p - half) / c);
}

// Draws the item as the style does, then puts the program's check glyph
// over the style's check box.
class XPCheckDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        // The style paints the background, text and its own check box first; the glyph then covers
        // that box.
        QStyledItemDelegate::paint(p, option, index);
        const QVariant state = index.data(Qt::CheckStateRole);
        // Items without a check state get no glyph.
        if (!state.isValid())
            return;
        const QRect area = CheckRect(option, index);
        if (area.isEmpty())
            return;
        const QPixmap glyph = LoadResBitmap(GlyphName(Qt::CheckState(state.toInt())));
        // The glyph is centred in the style's check area, whatever size the style gives that area.
        const QRect g(area.left() + (area.width() - glyph.width()) / 2, area.top() + (area.height() - glyph.height()) / 2,
                      glyph.width(), glyph.height());
        const bool selected = option.state & QStyle::State_Selected;
        // The fill is one pixel larger than the glyph on each side so none of the style's box
        // shows around it. It uses the brush the row is painted with, so the patch matches
        // selected and unselected rows.
        p->fillRect(g.adjusted(-1, -1, 1, 1), option.palette.brush(selected ? QPalette::Highlight : QPalette::Base));
        p->drawPixmap(g.topLeft(), glyph);
    }

    QRect CheckRect(const QStyleOptionViewItem& option, const QModelIndex& index) const {
        QStyleOptionViewItem opt = option;
        // initStyleOption adds the item's check state and features to the copy; the style needs
        // them to place the indicator.
        initStyleOption(&opt, index);
        const QWidget* w = opt.widget;
        // A view-less option falls back to the application style, so the rectangle comes from
        // whichever style actually paints.
        QStyle* style = w ? w->style() : QApplication::style();
        return style->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &opt, w);
    }

    static QString GlyphName(Qt::CheckState s) {
        switch (s) {
        case Qt::Checked:
            return QStringLiteral("XPCHECK");
        case Qt::PartiallyChecked:
            return QStringLiteral("XPGRAY");
        default:
            return QStringLiteral("XPUNCHECK");
        }
    }
};

Qt::CheckState ToQt(int state) {
    // Any value other than csChecked or csGrayed, out-of-range ones included, is shown unchecked.
    return state == csChecked ? Qt::Checked : state == csGrayed ? Qt::PartiallyChecked : Qt::Unchecked;
}

}  // namespace

// ---- gradients ---------------------------------------------------------------

QColor XPShade(const QColor& base, double k) {
    // Channels stay in 0..255 because c / 255 is at most 1. Example: c = 64 and k = 0.5 give 255 *
    // sqrt(0.251), about 127.75, which becomes 128.
    auto shade = [k](int c) { return std::min(255, RoundHalfEven(255.0 * std::pow(c / 255.0, k))); };
    return QColor(shade(base.red()), shade(base.green()), shade(base.blue()));
}

void XPVerticalGradient(QPainter& p, const QRect& rect, const QColor& first, const QColor& last, int bands) {
    if (rect.isEmpty())
        return;
    // Zero, one or negative bands would give no ramp, so the rectangle is filled with first.
    if (bands < 2) {
        p.fillRect(rect, first);
        return;
    }
    const int height = rect.height();
    // n never exceeds the height, except that it stays at least 2. Example: height 10 with bands 4
    // gives n = 4, h = 2, bands at rows 0, 2, 4, 6, and rows 8 and 9 filled with last.
    const int n = std::max(2, std::min(bands, height));
    const int h = height / n;
    int y = rect.top();
    // With a height of 1, n is 2 and h is 0, so no band is drawn and the tail fill below paints
    // the whole rectangle in last.
    if (h > 0)
        for (int i = 0; i < n; ++i, y += h) {
            // Band i is i / (n - 1) of the way from first to last, so the first band is exactly
            // first and band n - 1 is exactly last.
            const QColor c(first.red() + MulDiv(i, last.red() - first.red(), n - 1),
                           first.green() + MulDiv(i, last.green() - first.green(), n - 1),
                           first.blue() + MulDiv(i, last.blue() - first.blue(), n - 1));
            p.fillRect(QRect(rect.left(), y, rect.width(), h), c);
        }
    // Catches the rows that height / n leaves over and the h == 0 case.
    if (y <= rect.bottom())
        p.fillRect(QRect(rect.left(), y, rect.width(), rect.bottom() - y + 1), last);
}

void XPGradient(QPainter& p, const QRect& rect, const QColor& base) {
    if (rect.isEmpty())
        return;
    const QColor s05 = XPShade(base, 0.5), s08 = XPShade(base, 0.8), s12 = XPShade(base, 1.2),
                 s16 = XPShade(base, 1.6);
    const int top = rect.top(), bottom = rect.bottom() + 1, h = rect.height();
    // For top 0 and h 100, y1 is 20 and y2 is 80, giving parts of 20, 60 and 20 rows.
    const int y1 = RoundHalfEven(top + 0.2 * h), y2 = RoundHalfEven(top + 0.8 * h);
    // Band counts are one byte wide: a part taller than 256 pixels wraps.
    auto bands = [](int height) { return (height - 1) & 0xFF; };
    // A 20-row part is drawn with 19 bands. A part of 0 or 1 rows gives -1 or 0 bands and falls to
    // the plain fill, or to nothing when it is empty.
    XPVerticalGradient(p, QRect(rect.left(), top, rect.width(), y1 - top), s05, s08, bands(y1 - top));
    XPVerticalGradient(p, QRect(rect.left(), y1, rect.width(), y2 - y1), s08, s12, bands(y2 - y1));
    XPVerticalGradient(p, QRect(rect.left(), y2, rect.width(), bottom - y2), s12, s16, bands(bottom - y2));
    // The strip is painted last, over the right three columns of the three parts, as one ramp from
    // the lightest to the darkest shade.
    XPVerticalGradient(p, QRect(rect.right() - 2, top, 3, h), s05, s16, bands(h));
}

void DrawFrame3D(QPainter& p, QRect& rect, bool raised, int width) {
    const QColor topLeft = raised ? syscolors::clBtnHighlight : syscolors::clBtnShadow;
    const QColor bottomRight = raised ? syscolors::clBtnShadow : syscolors::clBtnHighlight;
    // Each pass draws one ring and shrinks rect by a pixel on every side. The loop stops early
    // when rect collapses, so a wide frame on a small rect paints fewer rings. The caller's rect
    // is left as the area inside the frame.
    for (int i = 0; i < width && rect.width() > 0 && rect.height() > 0; ++i) {
        const int l = rect.left(), t = rect.top(), r = rect.right(), b = rect.bottom();
        // The left column stops one row short of the bottom and the top row one column short of
        // the right. The bottom-right colour owns the corner pixels it shares with them.
        p.fillRect(QRect(l, t, 1, b - t), topLeft);
        p.fillRect(QRect(l, t, r - l, 1), topLeft);
        p.fillRect(QRect(r, t, 1, b - t + 1), bottomRight);
        p.fillRect(QRect(l, b, r - l + 1, 1), bottomRight);
        rect.adjust(1, 1, -1, -1);
    }
}

// ---- TxhPanel -------------------------------------------------------------------

TxhPanel::TxhPanel(QWidget* parent) : QWidget(parent), color_(syscolors::clBtnFace) {}

void TxhPanel::SetXPStyle(bool value) {
    // Only this setter skips the repaint when the value does not change.
    if (xpStyle_ == value)
        return;
    xpStyle_ = value;
    update();
}

void TxhPanel::SetColor(const QColor& value) {
    color_ = value;
    update();
}

void TxhPanel::SetBevelOuter(TPanelBevel value) {
    bevelOuter_ = value;
    update();
}

void TxhPanel::SetBevelInner(TPanelBevel value) {
    bevelInner_ = value;
    update();
}

void TxhPanel::SetBevelWidth(int value) {
    // The width is at least 1 because it is only used for bevels that are actually drawn.
    bevelWidth_ = std::max(1, value);
    update();
}

void TxhPanel::SetBorderWidth(int value) {
    borderWidth_ = std::max(0, value);
    update();
}

QRect TxhPanel::InnerRect() const {
    // Each bevel that is not bvNone adds one bevel width, matching the order PaintPanel draws in.
    int inset = borderWidth_;
    if (bevelOuter_ != bvNone)
        inset += bevelWidth_;
    if (bevelInner_ != bvNone)
        inset += bevelWidth_;
    return rect().adjusted(inset, inset, -inset, -inset);
}

void TxhPanel::PaintPanel(QPainter& p) {
    // r shrinks step by step: the outer bevel, the border rings and the inner bevel. The face is
    // filled in what remains.
    QRect r = rect();
    if (bevelOuter_ != bvNone)
        DrawFrame3D(p, r, bevelOuter_ == bvRaised, bevelWidth_);
    // Border rings are drawn in the face colour, so a border only looks like padding between the
    // two bevels.
    for (int i = 0; i < borderWidth_ && !r.isEmpty(); ++i) {
        p.fillRect(QRect(r.left(), r.top(), r.width(), 1), color_);
        p.fillRect(QRect(r.left(), r.bottom(), r.width(), 1), color_);
        p.fillRect(QRect(r.left(), r.top(), 1, r.height()), color_);
        p.fillRect(QRect(r.right(), r.top(), 1, r.height()), color_);
        r.adjust(1, 1, -1, -1);
    }
    if (bevelInner_ != bvNone)
        DrawFrame3D(p, r, bevelInner_ == bvRaised, bevelWidth_);
    if (xpStyle_)
        XPGradient(p, r, color_);
    else
        p.fillRect(r, color_);
}

void TxhPanel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    PaintPanel(p);
}

// ---- TQuickMenu -------------------------------------------------------------------

TQuickMenuItem::TQuickMenuItem(const QString& caption, int tag, QObject* parent) : QAction(caption, parent), Tag(tag) {}

TQuickMenu::TQuickMenu(QWidget* parent) : QMenu(parent), radioGroup_(new QActionGroup(this)) {
    radioGroup_->setExclusive(true);
}

TQuickMenuItem* TQuickMenu::AddItem(const QString& caption, int mode, int tag) {
    auto* item = new TQuickMenuItem(caption, tag, this);
    if (caption == QLatin1String("-")) {
        // A plain line: a separator with a text would be drawn as a heading.
        item->setText(QString());
        item->setSeparator(true);
    } else if (mode == 0 || mode == 1) {
        item->setCheckable(true);
        // In the exclusive group, the setChecked below unchecks the radio item checked before.
        // After several mode-1 items are added, only the last is checked.
        if (mode == 1)
            radioGroup_->addAction(item);  // a checked radio item unchecks the others
        // Modes 0 and 1 both start checked. Any other mode gives a plain item.
        item->setChecked(true);
    }
    item->setEnabled(true);
    // Items report through ItemClicked rather than through the menu's own triggered signal.
    connect(item, &QAction::triggered, this, [this, item] { ItemClicked(item); });
    addAction(item);
    return item;
}

void TQuickMenu::Clear() {
    for (TQuickMenuItem* item : Items())
        radioGroup_->removeAction(item);
    clear();  // deletes the items, which the menu owns
}

QList<TQuickMenuItem*> TQuickMenu::Items() const {
    QList<TQuickMenuItem*> out;
    // Only TQuickMenuItem actions are listed; any other QAction in the menu is skipped.
    for (QAction* a : actions())
        if (auto* item = qobject_cast<TQuickMenuItem*>(a))
            out << item;
    return out;
}

TQuickMenuItem* TQuickMenu::ItemByTag(int tag) const {
    for (TQuickMenuItem* item : Items())
        if (item->Tag == tag)
            return item;
    return nullptr;
}

void TQuickMenu::PopupAt(QWidget* control, int x, int y) {
    // Without a control, (x, y) are taken as global screen coordinates.
    popup(control ? control->mapToGlobal(QPoint(x, y)) : QPoint(x, y));
}

void TQuickMenu::ItemClicked(TQuickMenuItem* item) {
    // Ignores an item that is no longer in this menu.
    if (!item || !Items().contains(item))
        return;
    // SelectedTag changes even for a negative tag, but only tags of 0 or more reach the handler.
    SelectedTag = item->Tag;
    if (SelectedTag >= 0 && OnItemClick)
        OnItemClick(this);
}

// ---- TXPCheckListBox ---------------------------------------------------------------

TXPCheckListBox::TXPCheckListBox(QWidget* parent) : QListWidget(parent) {
    setItemDelegate(new XPCheckDelegate(this));
    // The sizes come from the checked glyph. A missing picture leaves them at 0.
    const QPixmap glyph = LoadResBitmap(QStringLiteral("XPCHECK"));
    glyphWidth_ = glyph.width();
    glyphHeight_ = glyph.height();
}

QListWidgetItem* TXPCheckListBox::AddItem(const QString& text, Qt::CheckState state) {
    auto* item = new QListWidgetItem(text, this);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(state);
    return item;
}

Qt::CheckState TXPCheckListBox::State(int index) const {
    const QListWidgetItem* it = item(index);
    return it ? it->checkState() : Qt::Unchecked;
}

void TXPCheckListBox::SetState(int index, Qt::CheckState state) {
    if (QListWidgetItem* it = item(index))
        it->setCheckState(state);
}

// ---- TXPCheckTreeView ---------------------------------------------------------------

TXPCheckTreeNode::TXPCheckTreeNode(const QString& text) : QTreeWidgetItem(QStringList{text}) {
    // The view handles clicks on the check box itself (see mouseReleaseEvent).
    setFlags(flags() & ~Qt::ItemIsUserCheckable);
    // Setting the role explicitly gives the delegate a valid check state to draw from the start.
    // The base setData is called so only the shown box is set.
    QTreeWidgetItem::setData(0, Qt::CheckStateRole, Qt::Unchecked);
}

TXPCheckTreeNode* TXPCheckTreeNode::ParentNode() const { return TXPCheckTreeView::AsNode(parent()); }

TXPCheckTreeNode* TXPCheckTreeNode::ChildNode(int i) const { return TXPCheckTreeView::AsNode(child(i)); }

TXPCheckTreeView* TXPCheckTreeNode::TreeView() const { return qobject_cast<TXPCheckTreeView*>(treeWidget()); }

void SetNodeState(TXPCheckTreeNode* node, int state) {
    if (!node)
        return;
    // Only the stored state and the shown box change; no parent or child is touched.
    node->state_ = quint8(state);
    node->setData(0, Qt::CheckStateRole, ToQt(state));
}

namespace {

void SetSubtreeState(TXPCheckTreeNode* node, int state) {
    SetNodeState(node, state);
    // The recursion goes as deep as the tree. A child that is not a TXPCheckTreeNode is skipped
    // together with its whole subtree.
    for (int i = 0; i < node->childCount(); ++i)
        if (TXPCheckTreeNode* child = node->ChildNode(i))
            SetSubtreeState(child, state);
}

}  // namespace

void SetNodeCheckState(TXPCheckTreeNode* node, int state) {
    if (!node)
        return;
    // A node not yet in a view has no tree, so only its own state is set.
    TXPCheckTreeView* tree = node->TreeView();
    if (tree)
        tree->setUpdatesEnabled(false);
    if (tree && tree->CheckMode == cmTree) {
        SetSubtreeState(node, state);
        // Ancestors are recomputed after the whole subtree is set, so they see the new child
        // states.
        if (TXPCheckTreeNode* parent = node->ParentNode())
            tree->RecomputeParent(parent);
    } else {
        SetNodeState(node, state);
    }
    if (tree)
        tree->setUpdatesEnabled(true);
}

TXPCheckTreeView::TXPCheckTreeView(QWidget* parent) : QTreeWidget(parent) {
    setHeaderHidden(true);
    setItemDelegate(new XPCheckDelegate(this));
}

TXPCheckTreeNode* TXPCheckTreeView::AddNode(TXPCheckTreeNode* parent, const QString& text) {
    auto* node = new TXPCheckTreeNode(text);
    if (parent)
        parent->addChild(node);
    else
        addTopLevelItem(node);
    return node;
}

TXPCheckTreeNode* TXPCheckTreeView::AsNode(QTreeWidgetItem* item) { return dynamic_cast<TXPCheckTreeNode*>(item); }

TXPCheckTreeNode* TXPCheckTreeView::NodeAt(const QPoint& viewportPos) const { return AsNode(itemAt(viewportPos)); }

QRect TXPCheckTreeView::StateIconRect(const QTreeWidgetItem* item) const {
    const QModelIndex index = indexFromItem(item, 0);
    const QRect cell = visualRect(index);
    if (!index.isValid() || cell.isEmpty())
        return QRect();
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    option.rect = cell;
    // Relies on the delegate installed by the constructor; a different item delegate set later
    // would not match this cast.
    const auto* delegate = static_cast<const XPCheckDelegate*>(itemDelegate());
    // The same CheckRect is used for painting, so a click is tested against exactly where the
    // glyph is drawn.
    return delegate->CheckRect(option, index);
}

void TXPCheckTreeView::RecomputeParent(TXPCheckTreeNode* parent) {
    setUpdatesEnabled(false);
    // Climbs from parent to the root, recomputing each ancestor from its children. A childless
    // start stops the walk at once.
    for (TXPCheckTreeNode* node = parent; node && node->childCount() > 0; node = node->ParentNode()) {
        const TXPCheckTreeNode* first = node->ChildNode(0);
        // Example: children with states 1, 1, 0 start at 1 and turn grayed (2) at the third.
        // Children 2, 2 leave the parent grayed.
        int state = first ? int(first->CheckState()) : int(csUnchecked);
        for (int i = 1; i < node->childCount(); ++i) {
            const TXPCheckTreeNode* child = node->ChildNode(i);
            if (child && child->CheckState() != state) {
                state = csGrayed;
                break;
            }
        }
        SetNodeState(node, state);
    }
    setUpdatesEnabled(true);
    viewport()->update();
}

void TXPCheckTreeView::UpdateParentStates() {
    if (CheckMode != cmTree)
        return;
    setUpdatesEnabled(false);
    // Every leaf recomputes its whole ancestor chain, so a parent with many leaves is recomputed
    // once per leaf.
    for (QTreeWidgetItemIterator it(this); *it; ++it) {
        TXPCheckTreeNode* node = AsNode(*it);
        if (node && node->childCount() == 0 && node->ParentNode())
            RecomputeParent(node->ParentNode());
    }
    setUpdatesEnabled(true);
}

void TXPCheckTreeView::mouseReleaseEvent(QMouseEvent* event) {
    // The base runs first so selection and current item are updated before the check box is
    // toggled.
    QTreeWidget::mouseReleaseEvent(event);
    if (event->button() != Qt::LeftButton)
        return;
    const QPoint pos = event->position().toPoint();
    TXPCheckTreeNode* node = NodeAt(pos);
    if (!node || !StateIconRect(node).contains(pos))
        return;
    // Checked becomes unchecked; unchecked and grayed both become checked. Clicking a grayed
    // parent therefore checks its whole subtree in tree mode.
    int state = node->CheckState() == csChecked ? csUnchecked : csChecked;
    // The node shows the new state while the handler runs. The handler may still change state
    // through the reference before SetNodeCheckState applies it.
    SetNodeState(node, state);
    if (OnCheckTreeItem)
        OnCheckTreeItem(this, node, state);
    SetNodeCheckState(node, state);
}

// ---- TXHButton ----------------------------------------------------------------------

TXHButton::TXHButton(QWidget* parent) : QToolButton(parent) { setAutoRaise(true); }

void TXHButton::paintEvent(QPaintEvent* event) {
    QToolButton::paintEvent(event);
    // The etched frame is drawn only for a flat button that is disabled or not under the mouse. A
    // hovered or non-flat button keeps the style's own look.
    if (!autoRaise() || (isEnabled() && underMouse()))
        return;
    QPainter p(this);
    QRect r = rect();
    // A raised 1-pixel ring with a sunken ring inside it, which looks etched.
    DrawFrame3D(p, r, true, 1);
    DrawFrame3D(p, r, false, 1);
}

}  // namespace tamsel::olap
