/*
 * Sets the workbench's memory reserve aside at start-up and, once the application exists, sets a
 * spent reserve aside again each time the event loop is about to block.
 */
#include "workbench/memoryreserveupkeep.h"

#include "base/memoryreserve.h"

#include <QAbstractEventDispatcher>
#include <QObject>

namespace tamsel::workbench {

bool SetUpMemoryReserve() { return base::SetMemoryReserve(kMemoryReserveBytes); }

void RestoreMemoryReserveWhenIdle() {
    if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance())
        QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, [] { base::RestoreMemoryReserve(); });
}

} // namespace tamsel::workbench
