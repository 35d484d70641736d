// tamsel: the workbench program.
//
//   tamsel [<database code> <user> <password> <script> <close after run>]
#include "base/addressspace.h"
#include "base/filesizesignal.h"
#include "base/outofmemoryexit.h"
#include "base/standardstreams.h"
#include "workbench/commandline.h"
#include "workbench/memoryreserveupkeep.h"
#include "workbench/platformchoice.h"
#include "workbench/programblock.h"
#include "workbench/workbenchapplication.h"
#include "workbench/workerthreads.h"

#include <QLibraryInfo>
#include <QTranslator>

#include <cstdio>

namespace {

void Say(const QString& text) {
    const QByteArray line = text.toLocal8Bit() + '\n';
    std::fwrite(line.constData(), 1, size_t(line.size()), stderr);
}

int Run(int argc, char** argv) {
    using namespace tamsel::workbench;
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    const TCommandLine line = ParseCommandLine(arguments);
    if (ChooseStartPlatform(line.Active && line.CloseAfterRun) == TStartPlatform::NoDisplay) {
        Say(NoDisplayMessage());
        return 1;
    }
    // The reserve first: the check below counts it with what is mapped.
    SetUpMemoryReserve();
    const qint64 needed = tamsel::base::WindowsStartBytes();
    if (const qint64 left = tamsel::base::AddressSpaceLeftForStart(); left >= 0 && left < needed) {
        Say(QStringLiteral("Ошибка: out of memory: для запуска программе нужно не меньше %1 МБ свободного "
                           "адресного пространства, осталось %2 МБ")
                .arg(needed >> 20)
                .arg(left >> 20));
        return 1;
    }
    SetUpWorkerThreads();
    // Every event of the program's windows is delivered through it: an
    // exception a handler lets out becomes an error box there.
    TWorkbenchApplication app(argc, argv);
    RestoreMemoryReserveWhenIdle();
    // Qt's own texts (file dialogs, edit menus) in the program's language,
    // where the system has Qt's translations (qt6-translations-l10n).
    QTranslator qtTexts;
    if (qtTexts.load(QStringLiteral("qtbase_ru"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(&qtTexts);
    int status = 0;
    {
        TProgramBlock block(QCoreApplication::arguments());
        block.CreateModules();
        status = block.Run();
    }
    return status;
}

} // namespace

int main(int argc, char** argv) {
    tamsel::base::IgnoreFileSizeSignal();
    tamsel::base::InstallOutOfMemoryExit("Ошибка: out of memory\n");
    // A run whose messages standard error could not take (an unattended
    // run's log sent to a file under a size limit, a full disk) does not end
    // as a success; the application is gone by now.
    return tamsel::base::FinishStandardStreams(Run(argc, argv));
}
