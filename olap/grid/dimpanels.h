// The dimension panels of the pivot grid: the filter panel above
// everything, the column panel in the top strip and the row panel at the
// left, each holding one dimension button per dimension of its axis. A
// button shows the dimension's name and member sort, opens the members
// dialog and the sort menu, and is dragged onto a panel to move the
// dimension to another axis or swap it with another one of the same axis.
//
// A drag carries the grid, the source axis and the dimension in its data
// (kDimensionMimeType), so a panel accepts only buttons of its own grid.
// The drop's command runs after the drag has ended (queued), because it
// rebuilds the panels and so frees the dragged button. For the same reason
// a button that is busy in a menu or dialog when its panel is cleared is
// only hidden and freed once its handler is done.
#pragma once

#include "olap/grid/xpcontrols.h"

#include <QScrollArea>
#include <vector>

class QMenu;
class QActionGroup;
class QMimeData;

namespace tamsel::olap {

class TCustomHierCubeGrid;
class TDimensionState;
class TDimPivotPanel;

inline const char* const kDimensionMimeType = "application/x-tamsel-pivot-dimension";

class TPivotPanel : public TxhPanel {
    Q_OBJECT
public:
    // group: 0 rows, 1 columns, 2 filters.
    TPivotPanel(TCustomHierCubeGrid* grid, int group, QWidget* parent);

    int Group() const { return group_; }
    bool ButtonsXP() const { return buttonsXP_; }
    QFont ButtonFont() const { return buttonFont_; }
    QScrollArea* Scroller() const { return scroller_; }
    QWidget* ButtonStrip() const { return strip_; }
    QColor DimColor() const { return dimColor_; }
    // The buttons in axis order.
    std::vector<TDimPivotPanel*> Buttons() const;
    TDimPivotPanel* ButtonOf(int dimension) const;

    // Fills the panel from the view model's axis.
    void BuildPivotPanel();
    void ClearButtons();
    void SetButtonWidth(int width);
    void SetPanelColor(const QColor& color);
    void SetButtonColor(const QColor& color);
    void SetButtonsXP(bool on);
    void SetPanelFont(const QFont& font);
    // Every button re-reads its dimension's sort type.
    void RefreshButtons();
    // Lays the buttons out in the strip and sizes the strip to them.
    void ArrangeButtons();
    // Switches the scroller and every button.
    void EnableButtons(bool on);

    // A dimension button of the same grid dropped at a point of this panel:
    // moves or swaps the dimension through the view model.
    void DropButton(int sourceGroup, int dimension, const QPoint& pos);

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    bool acceptsDrag(const QMimeData* data) const;

    TCustomHierCubeGrid* grid_;
    int group_;
    QScrollArea* scroller_;
    QWidget* strip_;
    QColor dimColor_;
    QFont buttonFont_;
    int buttonWidth_;
    bool buttonsXP_ = false;
    std::vector<TDimPivotPanel*> buttons_;  // in axis order
};

class TDimPivotPanel : public TxhPanel {
    Q_OBJECT
public:
    static constexpr int kHeight = 37;

    TDimPivotPanel(TPivotPanel* panel, TCustomHierCubeGrid* grid);

    int DimIndex = -1;
    TDimensionState* DimState = nullptr;
    bool Filtered = false;
    QString DimCaption;
    QString SortCaption;
    QRect HotRect;
    QMenu* SortMenu() const { return sortMenu_; }
    TPivotPanel* Panel() const { return panel_; }

    // Takes the dimension and its state.
    void Setup(int dimension, TDimensionState* state);
    // The sort caption and the checked sort menu item from the state.
    void RefreshSort();
    // The rectangles of the two drop-down glyphs.
    QRect SortDrop() const { return QRect(width() - 18, 21, 13, 13); }
    QRect FilterDrop() const { return QRect(width() - 18, 3, 13, 13); }
    // What the sort menu does when it closes: the first checked item's sort
    // type is applied.
    void SortMenuClosed();
    // The member filter: the members dialog, then the filtered flag.
    void OpenMembersDialog();

    // Freed by its panel: hidden now, deleted when no handler of it runs.
    void Release();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void startDrag();
    void setHotRect(const QRect& r);
    // Brackets a handler that runs a nested loop (menu, dialog, drag);
    // false from leave() when the button was released meanwhile.
    void enter() { ++busy_; }
    bool leave();

    TPivotPanel* panel_;
    TCustomHierCubeGrid* grid_;
    QMenu* sortMenu_;
    QActionGroup* sortGroup_;
    QPixmap stateIcon_, filteredIcon_, dropDown_;
    QPoint pressPos_;
    bool pressed_ = false;
    int busy_ = 0;
    bool released_ = false;
};

// The facts panel at the left of the top strip: the saved view's name with
// the views menu, and the facts dialog.
class TAggPanel : public TxhPanel {
    Q_OBJECT
public:
    explicit TAggPanel(TCustomHierCubeGrid* grid, QWidget* parent);

    QRect HotRect;
    // The glyph rectangles of the facts dialog and of the views menu.
    QRect FactsDrop() const { return QRect(width() - 18, 24, 13, 13); }
    QRect ViewsDrop() const { return QRect(width() - 36, 5, 13, 13); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void setHotRect(const QRect& r);

    TCustomHierCubeGrid* grid_;
    QPixmap icon_, dropDown_;
};

}  // namespace tamsel::olap
