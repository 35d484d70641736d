/*
 * Typing over a data-set grid moves its table to a matching row. The constructor wires the grid's
 * typed characters to typed(), which grows or shrinks text_ and calls locate() to move the table
 * and then resync the grid. Other keys and a one-second single-shot timer clear text_, so the next
 * character starts a new search.
 */
#include "olap/designer/gridsearch.h"

#include "platform/dataset/dataset.h"
#include "platform/dataset/fieldtypes.h"
#include "platform/widgets/datasetgrid.h"

#include <QTimer>

namespace tamsel::olap {

TGridIncrementalSearch::TGridIncrementalSearch(widgets::TDataSetGrid* grid)
    : QObject(grid), grid_(grid), pause_(new QTimer(this)) {
    pause_->setSingleShot(true);
    pause_->setInterval(1000);
    connect(pause_, &QTimer::timeout, this, [this] { text_.clear(); });
    connect(grid, &widgets::TDataSetGrid::keyTyped, this, [this](QChar c) { typed(c); });
    // Any other key (a move, a shortcut) ends the text.
    connect(grid, &widgets::TDataSetGrid::keyDown, this, [this](int key, Qt::KeyboardModifiers) {
        // Backspace, printable keys and keys Qt cannot name keep the text, since keyTyped brings
        // those on; anything else, such as an arrow or F-key, clears it.
        if (key != Qt::Key_Backspace && (key < Qt::Key_Space || key > Qt::Key_ydiaeresis) && key != Qt::Key_unknown)
            text_.clear();
    });
}

void TGridIncrementalSearch::typed(QChar c) {
    dataset::TDataSet* ds = grid_->DataSet();
    if (!ds || ds->state() != dataset::TDataSetState::dsBrowse)
        return;
    // Backspace arrives as character 8; once the last character is taken back, nothing is searched
    // and the row stays where it is.
    if (c == QChar(8)) {
        text_.chop(1);
        if (!text_.isEmpty())
            locate(text_);
    } else if (locate(text_ + c)) {
        text_ += c;
    }
    // Every character, found or not, restarts the pause, so the text lives on while the user keeps
    // typing.
    pause_->start();
}

bool TGridIncrementalSearch::locate(const QString& text) {
    dataset::TDataSet* ds = grid_->DataSet();
    if (!ds)
        return false;
    // Without a current column the first column of text is searched.
    QString field = grid_->SelectedFieldName();
    // Scans the model's columns in order and stops at the first one whose field is a string type.
    for (int c = 0; field.isEmpty() && c < grid_->Model()->columnCount(); ++c) {
        const dataset::TField* f = ds->findField(grid_->Model()->ColumnFieldName(c));
        if (f && dataset::IsStringType(f->dataType()))
            field = f->fieldName();
    }
    if (field.isEmpty() || !ds->findField(field))
        return false;
    const int before = ds->recNo();
    // On a failed search the table is put back on the row it was on; a row number of 0 or less is
    // left alone.
    if (!ds->locate(field, text, {true, true})) {
        if (before > 0)
            ds->setRecNo(before);
        return false;
    }
    grid_->SyncFromDataSet();
    return true;
}

}  // namespace tamsel::olap
