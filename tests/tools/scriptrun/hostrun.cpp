#include "hostrun.h"

#include "base/standardstreams.h"
#include "data/connection.h"
#include "data/datamd.h"
#include "data/ids.h"
#include "data/languagesettings.h"
#include "data/localsettings.h"
#include "data/loginstate.h"
#include "data/messagebox.h"
#include "data/messageboxui.h"
#include "data/messagewindow.h"
#include "data/sqlitefunctions.h"
#include "data/strutils.h"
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
    base::PutBytes(stream, line.toUtf8() + '\n');
    base::FlushStream(stream);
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

// The layer whose connection file has the section (the first of them).
int LayerOfSection(const QString& section) {
    for (int type : {2, 1, 3, 4, 5}) {
        QStringList lines;
        data::ReadConnectionSection(section, lines, type);
        if (!lines.isEmpty())
            return type;
    }
    return -1;
}

// Connection 0, "DEFAULT", from the section of the layer, logged on as the
// workbench logs on before anyone has: with the section's default account.
// False with the reason when it cannot be opened.
bool OpenMainConnection(int type, const QString& section, QString& error) {
    if (type < 0) {
        error = QStringLiteral("no connection file has the section ") + section;
        return false;
    }
    data::TLoginState& state = data::LoginState();
    state.ConnectionName = section;
    state.DriverType = type;
    if (data::CreateConnection(type, QStringLiteral("DEFAULT"), section) != 0) {
        error = QStringLiteral("the connection cannot be set up");
        return false;
    }
    data::DefaultGetIdSQL() = data::ConnectionLoginSettings().SQLGetId;
    data::DefaultUpdateIdSQL() = data::ConnectionLoginSettings().SQLUpdateId;
    if (!data::LogOnAsZeroUser(0)) {
        error = data::LastConnectionError();
        return false;
    }
    if (const auto& connection = data::DataMd().Connections[0].Connection; connection && connection->isSqlite())
        data::RegisterSqliteFunctions(connection->database());
    return true;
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
    if (localIni.isEmpty() || runName.isEmpty() == scriptFile.isEmpty())
        return Fail(QStringLiteral("usage: scriptrun --local-ini FILE [--connection SECTION] (SCRIPT.pas | --run NAME)"));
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

    // The connection: the section given, else the one the local ini names
    // for the login (as the workbench offers it); a stored script needs one.
    int layer = -1;
    const bool sectionGiven = !section.isEmpty();
    if (sectionGiven) {
        layer = LayerOfSection(section);
    } else if (const QString code = data::LocalSettings().DefaultDataBaseCode.trimmed(); !code.isEmpty()) {
        section = data::NameValuePart(code, false);
        layer = data::DriverTypeOfName(data::NameValuePart(code, true));
    }
    if (!runName.isEmpty() && section.isEmpty()) {
        data::SetMessageLog(previousLog);
        return Fail(QStringLiteral("--run needs a connection: --connection SECTION, or [User] DefaultDataBaseCode "
                                   "in the local ini"));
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
        QString connectionError;
        const bool connected = section.isEmpty() || OpenMainConnection(layer, section, connectionError);
        if (!connected && (sectionGiven || !runName.isEmpty())) {
            status = Fail(QStringLiteral("cannot open connection section %1: %2").arg(section, connectionError));
        } else if (!runName.isEmpty()) {
            dm->HoldEndLinesOfNextRun();
            status = dm->RunScriptByName(runName, true) == host::TScriptDm::TRunResult::Succeeded ? 0 : 1;
        } else {
            // A script file may not need the database: it runs without it,
            // and what needs it then says there is no connection.
            if (!connected)
                PrintLine(stderr, QStringLiteral("scriptrun: connection section %1 not opened (%2); the script "
                                                 "runs without a connection")
                                      .arg(section, connectionError));
            QString text, error;
            bool outOfMemory = false;
            if (!ReadScriptFile(scriptFile, text, error, &outOfMemory)) {
                status = Fail(error);
                // A text the budget could not hold fails as a run out of memory does.
                if (outOfMemory)
                    status = 1;
            } else {
                dm->Engine()->LoadSource(text);
                dm->HoldEndLinesOfNextRun();
                status = dm->RunLoadedScript() == host::TScriptDm::TRunResult::Succeeded ? 0 : 1;
            }
        }
        // The logout: a transaction the script left open is rolled back
        // and told, and the run does not end as a success.
        if (host::RollBackBeforeLogout())
            status = 1;
        // The run's end lines wait for the rest of the logout.
        const host::TScriptDm::THeldEndLines endLines = dm->TakeHeldEndLines();
        freeCubes();
        freePrintForms();
        pluginsAndForms.reset();
        freeReports();
        dialog.reset();
        dm.reset();
        // Files the script left open are closed now: what they could not
        // take is told, and the run does not end as a success.
        const QStringList lost = md->FreeAllObjects();
        if (!lost.isEmpty()) {
            data::ShowError(lost.join(QLatin1Char('\n')));
            status = 1;
        }
        endLines.Write(status == 0);
    }
    data::SetMessageLog(previousLog);
    return status;
}
