#include "hostrun.h"

#include "data/connection.h"
#include "data/datamd.h"
#include "data/ids.h"
#include "data/languagesettings.h"
#include "data/localsettings.h"
#include "data/messageboxui.h"
#include "data/messagewindow.h"
#include "script/host/scriptdm.h"
#include "workbench/plugindm.h"
#include "workbench/reportmodules.h"
#include "workbench/scripttools.h"
#include "workbench/treeeditfm.h"
#include "workbench/userdlgfm.h"
#include "workbench/windowprocedures.h"
#include "scriptfile.h"

#include <QFileInfo>
#include <cstdio>
#include <functional>
#include <memory>

using namespace tamsel;

namespace {

void PrintLine(FILE* stream, const QString& line) {
    const QByteArray bytes = line.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
    std::fflush(stream);
}

int Fail(const QString& message) {
    PrintLine(stderr, QStringLiteral("scriptrun: ") + message);
    return 2;
}

// The program reads its local settings from "<program>W.ini" beside it; the
// given file stands for that one.
bool UseLocalIni(const QString& file) {
    const QFileInfo fi(file);
    if (!fi.exists() || !fi.fileName().endsWith(QLatin1String("W.ini"), Qt::CaseInsensitive))
        return false;
    const QString program = fi.absolutePath() + QLatin1Char('/') + fi.fileName().chopped(5);
    data::InitLocalIniName(program);
    return true;
}

// Connection 0 from a section of the first layer whose connection file has it.
bool OpenMainConnection(const QString& section) {
    for (int type : {2, 1, 3, 4, 5}) {
        QStringList lines;
        data::ReadConnectionSection(section, lines, type);
        if (lines.isEmpty())
            continue;
        if (data::CreateConnection(type, QStringLiteral("MAIN"), section) != 0)
            return false;
        data::DefaultGetIdSQL() = data::ConnectionLoginSettings().SQLGetId;
        data::DefaultUpdateIdSQL() = data::ConnectionLoginSettings().SQLUpdateId;
        return data::ConnectDatabase(0, data::LocalSettings().DefaultUserName, QString());
    }
    return false;
}

// The units PLUGIN and COMMONFORM: the script tools with the COMMONFORM
// procedures and the node dialog their tree windows share, and the plug-in
// module, made as the program's start-up makes them (after the script host)
// and gone in reverse order. Nobody sees a window here: a procedure that
// opens one makes it, prints its caption on standard error and frees it.
class TPluginAndFormModules {
public:
    TPluginAndFormModules() {
        workbench::SetWindowUse(workbench::TWindowUse::Unattended);
        workbench::InstallScriptTools();
        nodeDialog_.reset(workbench::TTreeEditFm::Shared());
        plugins_ = std::make_unique<workbench::TPluginDm>();
    }
    ~TPluginAndFormModules() {
        plugins_.reset();
        nodeDialog_.reset();
        workbench::UninstallScriptTools();
        workbench::SetWindowUse(workbench::TWindowUse::Shown);
    }
    TPluginAndFormModules(const TPluginAndFormModules&) = delete;
    TPluginAndFormModules& operator=(const TPluginAndFormModules&) = delete;

private:
    std::unique_ptr<workbench::TTreeEditFm> nodeDialog_;
    std::unique_ptr<workbench::TPluginDm> plugins_;
};

} // namespace

int RunScriptWithHost(const QStringList& args) {
    QString localIni, runName, section, scriptFile;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& a = args.at(i);
        const bool hasValue = i + 1 < args.size();
        if (a == QLatin1String("--local-ini") && hasValue)
            localIni = args.at(++i);
        else if (a == QLatin1String("--run") && hasValue)
            runName = args.at(++i);
        else if (a == QLatin1String("--connection") && hasValue)
            section = args.at(++i);
        else if (!a.startsWith(QLatin1String("--")) && scriptFile.isEmpty())
            scriptFile = a;
        else
            return Fail(QStringLiteral("unexpected argument ") + a);
    }
    if (localIni.isEmpty() || (runName.isEmpty() == scriptFile.isEmpty()) || (!runName.isEmpty() && section.isEmpty()))
        return Fail(QStringLiteral("usage: scriptrun --local-ini FILE (SCRIPT.pas | --run NAME --connection SECTION)"));
    if (!UseLocalIni(localIni))
        return Fail(QStringLiteral("cannot use %1 as the local ini file (a file named ...W.ini)").arg(localIni));

    data::UnattendedMessageBoxUi boxes;
    data::ScopedMessageBoxUi boxScope(boxes);
    data::TRecordingMessageLog log;
    log.Echo = [](const QString& line) { PrintLine(stdout, line); };
    data::TMessageLog* previousLog = data::SetMessageLog(&log);
    data::ReadLocalSettings();
    if (!data::FatalErrorRaised())
        data::ReadLanguageFile(); // box captions and buttons, as the program reads them
    if (data::FatalErrorRaised()) {
        data::SetMessageLog(previousLog);
        return 2;
    }

    int status = 0;
    {
        auto md = std::make_unique<data::TDataMd>();
        auto dm = std::make_unique<host::TScriptDm>();
        // The parameter dialog, unattended: scripts build, fill, read and
        // store it; showing it answers Cancel.
        auto dialog = std::make_unique<workbench::TUserDlgFm>();
        dialog->SetUnattended(true);
        // The REPORTS, PLUGIN, COMMONFORM and CUBE units in start-up's order
        // (the print-form bridge after the plug-in module whose package holds
        // its engines), unattended; their destroyers run in reverse.
        const std::function<void()> freeReports = workbench::CreateReportDataModule(true);
        auto pluginsAndForms = std::make_unique<TPluginAndFormModules>();
        const std::function<void()> freePrintForms = workbench::CreatePrintFormModule();
        const std::function<void()> freeCubes = workbench::CreateCubeDataModule(true);
        if (!runName.isEmpty()) {
            if (!OpenMainConnection(section)) {
                status = Fail(QStringLiteral("cannot open connection section %1: %2")
                                  .arg(section, data::LastConnectionError()));
            } else {
                status = dm->RunScriptByName(runName, true) == host::TScriptDm::TRunResult::Succeeded ? 0 : 1;
            }
        } else {
            QString text, error;
            if (!ReadScriptFile(scriptFile, text, error)) {
                status = Fail(error);
            } else {
                dm->Engine()->LoadSource(text);
                status = dm->RunLoadedScript() == host::TScriptDm::TRunResult::Succeeded ? 0 : 1;
            }
        }
        freeCubes();
        freePrintForms();
        pluginsAndForms.reset();
        freeReports();
        dialog.reset();
        dm.reset();
        md->FreeAllObjects();
    }
    data::SetMessageLog(previousLog);
    return status;
}
