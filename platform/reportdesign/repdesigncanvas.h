// The designer's canvas: one page of the template drawn at actual size
// (one unit of 1/96 inch per pixel), its bands as strips across the page
// between the margins, each with its objects; or the dialog page, where the
// non-visual objects sit as small boxes with their names.
//
// The mouse selects an object, a band or a dialog object; dragging moves it
// (a band moves up or down, which also changes its place in the layout
// order), dragging a handle of a selected object or a band's bottom edge
// resizes it. With an insert tool chosen, a click on a band places a new
// object of that kind there (Enter places it on the selected band). The
// keyboard moves the selection by one unit (arrows), resizes it
// (Shift+arrows), deletes it (Delete) and edits it (Enter). Objects whose
// restrictions forbid it are not moved, resized or deleted.
#pragma once

#include "platform/report/reptemplate.h"

#include <QPointF>
#include <QRectF>
#include <QWidget>

namespace tamsel::report {

struct TRepDesignSelection {
    enum class TKind { None, Band, View, DialogObject };
    TKind Kind = TKind::None;
    TRepBand* Band = nullptr; // Band and View
    TRepView* View = nullptr;
    TRepNonVisualObject* Object = nullptr;
    bool operator==(const TRepDesignSelection& o) const {
        return Kind == o.Kind && Band == o.Band && View == o.View && Object == o.Object;
    }
};

class TRepDesignCanvas : public QWidget {
    Q_OBJECT
public:
    explicit TRepDesignCanvas(TRepReport& report, QWidget* parent = nullptr);

    // The page shown: an index into the report's pages, or kDialogPage.
    static constexpr int kDialogPage = -1;
    int PageIndex() const { return pageIndex_; }
    void SetPageIndex(int index);
    TRepPage* CurrentPage() const;

    // The kind of object the next click on a band places; cleared after it.
    void SetInsertTool(TRepViewKind kind);
    void ClearInsertTool();
    bool HasInsertTool() const { return insertTool_; }

    const TRepDesignSelection& Selection() const { return selection_; }
    void Select(const TRepDesignSelection& selection);
    void SelectNone() { Select(TRepDesignSelection()); }

    // Where things are drawn, in widget coordinates.
    QRectF PageRect() const;
    QRectF BandRect(const TRepBand* band) const;
    QRectF ViewRect(const TRepBand* band, const TRepView* view) const;
    QRectF ObjectRect(const TRepNonVisualObject* object) const;

    // Places an object of the kind on the band at a point of the band (units).
    TRepView* InsertView(TRepBand* band, TRepViewKind kind, const QPointF& at);
    // Appends a band of the type below the page's last band.
    TRepBand* InsertBand(TRepBandType type);
    void DeleteSelection();
    // The page size changed, or the report was replaced.
    void Relayout();

    // The base name new objects of the kind are named after ("Memo", ...).
    static QString ViewBaseName(TRepViewKind kind);
    static QString BandBaseName(TRepBandType type);

signals:
    void SelectionChanged();
    // Something of the template changed (moved, resized, placed, deleted).
    void Changed();
    // A double-click on the selection.
    void EditRequested();
    void StatusMessage(const QString& text);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    enum class TDrag { None, MoveView, ResizeView, MoveBand, ResizeBand, MoveObject };
    QPointF origin() const; // the page's top-left corner in the widget
    void paintPage(QPainter& p, const TRepPage& page);
    void paintDialog(QPainter& p);
    void paintHandles(QPainter& p, const QRectF& r);
    // Handle index 0..7 under the point of the selected view's rectangle, or -1.
    int handleAt(const QRectF& r, const QPointF& point) const;
    TRepDesignSelection hitTest(const QPointF& point) const;
    bool restricted(int bits) const;
    void moveSelection(double dx, double dy);
    void resizeSelection(double dw, double dh);

    TRepReport& report_;
    int pageIndex_ = 0;
    bool insertTool_ = false;
    TRepViewKind insertKind_ = TRepViewKind::Memo;
    TRepDesignSelection selection_;

    TDrag drag_ = TDrag::None;
    int handle_ = -1;
    QPointF dragStart_;
    QRectF dragOriginal_;
    bool dragMoved_ = false;
};

} // namespace tamsel::report
