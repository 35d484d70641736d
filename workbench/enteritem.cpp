#include "workbench/enteritem.h"

#include <QHash>

namespace tamsel::workbench {

namespace {

QHash<int, TEnterItemFactory>& Factories() {
    static QHash<int, TEnterItemFactory> table;
    return table;
}

// Hides a widget and frees it once control is back in the event loop; its
// signals no longer reach anyone meanwhile.
void FreeLater(QWidget* w) {
    if (!w)
        return;
    w->disconnect();
    w->hide();
    w->deleteLater();
}

} // namespace

TMxEnter::~TMxEnter() {
    FreeLater(Lb.data());
    if (Obj != Lb)
        FreeLater(Obj.data());
}

void TMxEnter::WatchChanges(QObject*, std::function<void()>) {}

void RegisterEnterItemKind(int kind, TEnterItemFactory factory) {
    if (factory)
        Factories().insert(kind, std::move(factory));
    else
        Factories().remove(kind);
}

TEnterItemFactory EnterItemFactory(int kind) { return Factories().value(kind); }

} // namespace tamsel::workbench
