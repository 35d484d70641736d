// Incremental search in the designer's read-only grids: the characters a
// user types into a grid collect into a search text, and the grid moves to
// the first row whose value in the current column starts with it, case
// ignored. A character that finds no row is not taken; Backspace takes the
// last one back; a pause of a second or a move with the keys starts a new
// text. The search works only while the grid's table is browsed (no row is
// being edited or inserted).
#pragma once

#include <QObject>
#include <QString>

class QTimer;

namespace tamsel::widgets {
class TDataSetGrid;
}

namespace tamsel::olap {

class TGridIncrementalSearch : public QObject {
    Q_OBJECT
public:
    explicit TGridIncrementalSearch(widgets::TDataSetGrid* grid);
    // The text typed so far.
    const QString& Text() const { return text_; }

private:
    void typed(QChar c);
    // The first row whose current-column value starts with text; false
    // (nothing moved) when there is none.
    bool locate(const QString& text);

    widgets::TDataSetGrid* grid_;
    QString text_;
    QTimer* pause_;
};

}  // namespace tamsel::olap
