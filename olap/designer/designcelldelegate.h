// How the designer's grids draw two of their columns: the main data-source
// mark as a check box, a field's role as a picture (none for "not used").
#pragma once

#include <QStyledItemDelegate>

namespace tamsel::olap {

class TDesignCellDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    enum Kind { CheckBox, RoleImage };
    TDesignCellDelegate(Kind kind, QObject* parent);
    // The picture of a role (1 filter, 2 row, 3 column, 4 fact); null for others.
    static QIcon RoleIcon(const QStyle* style, int role);
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    Kind kind_;
};

}  // namespace tamsel::olap
