// Small readings the designer's files share: a table's state, a cell as a
// number and the place of a display name in a layout list.
#pragma once

#include "platform/dataset/dataset.h"

#include <QListWidget>

namespace tamsel::olap {

// The field's value as an integer; def when it is null or no integer.
inline int DesignIntOr(const dataset::TField& f, int def) {
    if (f.isNull())
        return def;
    bool ok = false;
    const int v = f.asString().trimmed().toInt(&ok);
    return ok ? v : def;
}

// The table has a row in edit or insert state.
inline bool DesignEditing(const dataset::TDataSet& t) {
    return t.state() == dataset::TDataSetState::dsEdit || t.state() == dataset::TDataSetState::dsInsert;
}

// The row of title in list, compared without regard to case (as the unique
// index on display names compares); -1 when absent or without a list.
inline int DesignTitleIndex(const QListWidget* list, const QString& title) {
    for (int i = 0; list && i < list->count(); ++i)
        if (list->item(i)->text().compare(title, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

}  // namespace tamsel::olap
