#include "workbench/workerthreads.h"

#include "base/addressspace.h"

#include <QString>
#include <QThreadPool>

#include <cstdlib>
#include <cstring>
#include <malloc.h>
#include <unistd.h>

namespace tamsel::workbench {

namespace {

// Enough for the fills' buffers, which lie on the stack.
constexpr int kPaintWorkerStackBytes = 1 << 20;

QtMessageHandler g_passOn = nullptr;

// QThread::start reports a thread the system refused only as this warning.
void WatchThreadStarts(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (g_passOn)
        g_passOn(type, context, message);
    if (message.startsWith(QLatin1String("QThread::start: Thread creation error"))) {
        static const char line[] = "Ошибка: out of memory: поток программы не запускается\n";
        const ssize_t written = ::write(STDERR_FILENO, line, std::strlen(line));
        (void)written;
        std::_Exit(1);
    }
}

} // namespace

void SetUpWorkerThreads() {
    if (base::AddressSpaceLeft() >= 0)
        mallopt(M_ARENA_MAX, 1);
    g_passOn = qInstallMessageHandler(WatchThreadStarts);
    QThreadPool* pool = QThreadPool::globalInstance();
    pool->setMaxThreadCount(1);
    pool->setStackSize(kPaintWorkerStackBytes);
    pool->setExpiryTimeout(-1);
    pool->start([] {});
}

} // namespace tamsel::workbench
