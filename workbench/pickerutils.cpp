/*
 * Conversion and placement helpers for the pickers. Comma text goes through the script runtime's
 * string list, so its quoting matches the scripts. Property values go through the dataset
 * conversions. PlaceBelowControl puts a window under its control and keeps it on the control's
 * screen.
 */
#include "workbench/pickerutils.h"

#include "base/conversionmessages.h"
#include "platform/dataset/fieldtypes.h"
#include "script/engine/rtl_stringlist.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <climits>

namespace tamsel::workbench {

QString VarToStrOrEmpty(const QVariant& value) { return dataset::VariantToText(value); }

void PlaceBelowControl(QWidget* form, const QWidget* control) {
    if (!form || !control)
        return;
    // The control must sit inside a window of its own (at most eleven levels
    // up), not be one.
    const QWidget* w = control;
    int depth = 0;
    while (w && !w->isWindow() && depth < 11) {
        w = w->parentWidget();
        ++depth;
    }
    // w == control means the control is itself a window; a w that is not a window means the
    // eleven-level climb ran out.
    if (!w || w == control || !w->isWindow())
        return;
    const QPoint at = control->mapToGlobal(QPoint(0, control->height()));
    const QRect frame = form->frameGeometry();
    int left = at.x();
    int top = at.y();
    const QScreen* screen = control->screen() ? control->screen() : QGuiApplication::primaryScreen();
    if (screen) {
        const QRect desk = screen->geometry();
        // Example: screen right edge 1919, frame 400 wide, left at 1600: 1600+400+20 = 2020 >
        // 1920, so left becomes 1920-400-20 = 1500.
        if (left + frame.width() + 20 > desk.right() + 1)
            left = desk.right() + 1 - frame.width() - 20;
        if (top + frame.height() + 20 > desk.bottom() + 1)
            top = desk.bottom() + 1 - frame.height() - 20;
    }
    // move() places the top left corner of the window's frame.
    form->move(left, top);
}

QString CommaTextOf(const QStringList& items) {
    engine::rtl::StringListCore list;
    for (const QString& item : items)
        list.add(item);
    return list.commaText();
}

QStringList ItemsOfCommaText(const QString& text) {
    engine::rtl::StringListCore list;
    list.setCommaText(text);
    return list.lines();
}

int PropInteger(const QVariant& value) {
    const qlonglong n = dataset::VariantToInteger(value);
    // VariantToInteger gives a 64-bit value; anything outside the int range raises instead of
    // being truncated.
    if (n < INT_MIN || n > INT_MAX)
        throw dataset::DatasetError(base::NotAValueMessage(value.toString(), base::TValueKind::Integer));
    return int(n);
}

bool PropBoolean(const QVariant& value) { return dataset::VariantToBoolean(value); }

QString PropName(const QString& name) { return name.trimmed().toUpper(); }

} // namespace tamsel::workbench
