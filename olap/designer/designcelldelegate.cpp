/*
 * Paints a design-grid cell. The style first draws its background and selection with the text
 * removed. The cell's value, read as an integer, is then shown as a centred check box, ticked only
 * for 1, or as a centred role picture.
 */
#include "olap/designer/designcelldelegate.h"

#include <QApplication>
#include <QPainter>

namespace tamsel::olap {

TDesignCellDelegate::TDesignCellDelegate(Kind kind, QObject* parent) : QStyledItemDelegate(parent), kind_(kind) {}

QIcon TDesignCellDelegate::RoleIcon(const QStyle* style, int role) {
    switch (role) {
    case 1: return style->standardIcon(QStyle::SP_FileDialogContentsView);
    case 2: return style->standardIcon(QStyle::SP_ArrowDown);
    case 3: return style->standardIcon(QStyle::SP_ArrowRight);
    case 4: return style->standardIcon(QStyle::SP_FileIcon);
    default: return QIcon();
    }
}

void TDesignCellDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                const QModelIndex& index) const {
    // The cell's background and selection as usual, without its number.
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    opt.text.clear();
    const QWidget* widget = option.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);

    bool ok = false;
    // Text that is no integer after trimming counts as 0, which gives an unticked box and no
    // picture.
    const int value = index.data(Qt::DisplayRole).toString().trimmed().toInt(&ok);
    if (kind_ == CheckBox) {
        QStyleOptionButton box;
        const int size = style->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, widget);
        // The box is a square of the style's indicator width, centred on the cell.
        box.rect = QRect(option.rect.center().x() - size / 2, option.rect.center().y() - size / 2, size, size);
        box.state = QStyle::State_Enabled | (ok && value == 1 ? QStyle::State_On : QStyle::State_Off);
        style->drawPrimitive(QStyle::PE_IndicatorCheckBox, &box, painter, widget);
        return;
    }
    const QIcon icon = RoleIcon(style, ok ? value : 0);
    if (icon.isNull())
        return;
    // The picture is at most 16 pixels and 2 less than the row height: a 14-pixel row gives 12, a
    // 30-pixel row gives 16.
    const int size = qMin(16, option.rect.height() - 2);
    icon.paint(painter, QRect(option.rect.center().x() - size / 2, option.rect.center().y() - size / 2, size, size));
}

}  // namespace tamsel::olap
