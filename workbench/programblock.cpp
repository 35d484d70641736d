/*
 * Builds the program's modules in a fixed order at start-up, each with a destroy function, and
 * tears them down in reverse when the block is destroyed. The splash window shows a dot after each
 * step. Unattended runs install a message-box UI that takes default answers and echo message lines
 * to standard error. Run shows the main window and runs the event loop; unattended runs return the
 * command line's exit status instead.
 */
#include "workbench/programblock.h"

#include "data/datamd.h"
#include "data/languagesettings.h"
#include "data/localsettings.h"
#include "data/messageboxui.h"
#include "data/messagewindow.h"
#include "data/progresswindow.h"
#include "data/windowlist.h"
#include "olap/window/cubefm.h"
#include "olap/designer/cubedesignhandlers.h"
#include "reports/printerselect.h"
#include "workbench/commandline.h"
#include "script/host/scriptdm.h"
#include "workbench/hiddenimport.h"
#include "workbench/imagemd.h"
#include "workbench/loginscripts.h"
#include "workbench/mainfm.h"
#include "workbench/passwordfm.h"
#include "workbench/plugindm.h"
#include "workbench/reportmodules.h"
#include "workbench/scripttools.h"
#include "workbench/searchdialogs.h"
#include "workbench/splashfm.h"
#include "workbench/treeeditfm.h"
#include "workbench/userdlgfm.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <cstdio>

namespace tamsel::workbench {

namespace {

// Runs a stored script through the host and tells what became of it.
TScriptRunOutcome RunThroughHost(host::TScriptDm* host, const QString& name, bool reportMissing) {
    // NotRun, and any result not listed, maps to Missing.
    switch (host->RunScriptByName(name, reportMissing)) {
    case host::TScriptDm::TRunResult::Succeeded: return TScriptRunOutcome::Succeeded;
    case host::TScriptDm::TRunResult::Failed: return TScriptRunOutcome::Failed;
    case host::TScriptDm::TRunResult::NotRun: break;
    }
    return TScriptRunOutcome::Missing;
}

template <class T> std::function<void()> Deleter(T* object) {
    return [object] { delete object; };
}

// QWidget modules may have gone already (a window freed by the user).
template <class T> std::function<void()> WidgetDeleter(T* widget) {
    // QPointer becomes null when the widget is destroyed elsewhere, and deleting a null pointer
    // does nothing.
    QPointer<T> guarded(widget);
    return [guarded] { delete guarded.data(); };
}

} // namespace

// The same order as the Add calls in CreateModules, that is creation order; destruction runs the
// other way.
const QStringList& TProgramBlock::ModuleOrder() {
    static const QStringList order = {
        QStringLiteral("TMainFm"),          QStringLiteral("TImageDm"),       QStringLiteral("TProgressFm"),
        QStringLiteral("TDataMd"),          QStringLiteral("TScriptDm"),      QStringLiteral("TIMPORT"),
        QStringLiteral("TTreeEditFm"),      QStringLiteral("TWindowsListFm"), QStringLiteral("TConfirmReplaceDialog"),
        QStringLiteral("TViewWindowFm"),    QStringLiteral("TGoToPositionFm"), QStringLiteral("TImageLoadedDm"),
        QStringLiteral("TUserDlgFm"),       QStringLiteral("TRepDataMd"),     QStringLiteral("TPluginDm"),
        QStringLiteral("TPRepDm"),          QStringLiteral("TCubeDm")};
    return order;
}

TProgramBlock::TProgramBlock(const QStringList& arguments, const QString& programFile) : arguments_(arguments) {
    data::InitLocalIniName(programFile);
}

TProgramBlock::~TProgramBlock() {
    while (!modules_.empty()) {
        // Each module is moved out and popped before its destroy function runs, so it has left the
        // list by then.
        auto [name, destroy] = std::move(modules_.back());
        modules_.pop_back();
        destroy();
        if (OnModuleDestroyed)
            OnModuleDestroyed(name);
    }
    delete splash_.data();
    // The previous message-box UI is put back only if this block installed its own.
    if (uiInstalled_)
        data::SetMessageBoxUi(previousUi_);
    // The printer selector belongs to the report module, which is gone.
    data::SetProgramPrinterSelector({});
}

void TProgramBlock::Add(const QString& name, std::function<void()> destroy) {
    // created_ keeps every name added, while modules_ shrinks during teardown.
    created_ << name;
    modules_.emplace_back(name, std::move(destroy));
}

void TProgramBlock::Dot() {
    splash_->AppendProgress(QStringLiteral("."));
    // A copy of the splash label's text after each dot is kept in splashTexts_.
    splashTexts_ << splash_->Label1->text();
}

void TProgramBlock::CreateModules() {
    splash_ = new TLoadFm;
    splash_->show();
    // The application title; the language file later gives the main window its own.
    QCoreApplication::setApplicationName(QStringLiteral("Tamsel"));
    // The main window's closing ends the program, whatever other windows show.
    QGuiApplication::setQuitOnLastWindowClosed(false);

    // The main window comes first, because later modules such as TImageDm receive it.
    mainWindow_ = new TMainFm(arguments_);
    Add(QStringLiteral("TMainFm"), WidgetDeleter(mainWindow_));
    // Queued, so quit runs after the Closed signal's handlers have returned, on a later turn of
    // the event loop.
    QObject::connect(mainWindow_, &TMainFm::Closed, qApp, &QCoreApplication::quit, Qt::QueuedConnection);
    if (IsUnattendedRun()) {
        // Nothing may wait for anyone: every box goes to standard error and
        // takes its default answer.
        unattendedUi_ = std::make_unique<data::UnattendedMessageBoxUi>();
        // The replaced UI is kept so the destructor can restore it.
        previousUi_ = data::SetMessageBoxUi(unattendedUi_.get());
        uiInstalled_ = true;
    }
    Dot();

    // The image module reads the settings, which select the program printer.
    reports::InstallProgramPrinterSelector();
    auto* images = new TImageDm(mainWindow_);
    Add(QStringLiteral("TImageDm"), Deleter(images));
    Dot();

    data::EnsureProgressFm();
    Add(QStringLiteral("TProgressFm"), [] { data::FreeProgressFm(); });
    Dot();

    auto* dataMd = new data::TDataMd;
    Add(QStringLiteral("TDataMd"), Deleter(dataMd));
    Dot();

    auto* scripts = new host::TScriptDm;
    ScriptHostHooks().RunScriptByName = [scripts](const QString& name, bool reportMissing) {
        return RunThroughHost(scripts, name, reportMissing);
    };
    ScriptHostHooks().RestoreLineHook = [scripts] {
        if (scripts->Engine())
            scripts->Engine()->OnLine = &host::HostLineHook;
    };
    // The editors and the COMMONFORM windows the host reaches by name.
    InstallScriptTools();
    // The hooks above capture the raw host, so teardown uninstalls the tools and clears the hooks
    // before deleting it.
    Add(QStringLiteral("TScriptDm"), [scripts] {
        UninstallScriptTools();
        ScriptHostHooks() = TScriptHostHooks();
        delete scripts;
    });
    Dot();

    auto* import = new TIMPORT;
    Add(QStringLiteral("TIMPORT"), WidgetDeleter(import));
    Dot();
    Dot();

    // Shared returns the tree editor, which this block deletes at teardown.
    auto* treeEdit = TTreeEditFm::Shared();
    Add(QStringLiteral("TTreeEditFm"), WidgetDeleter(treeEdit));
    Dot();

    auto* windowList = new data::TWindowsListFm;
    Add(QStringLiteral("TWindowsListFm"), WidgetDeleter(windowList));
    Dot();

    auto* confirmReplace = EnsureConfirmReplaceDialog();
    Add(QStringLiteral("TConfirmReplaceDialog"), WidgetDeleter(confirmReplace));
    Dot();

    auto* messages = new data::TViewWindowFm;
    if (IsUnattendedRun())
        messages->SetLineEcho([](const QString& line) {
            std::fprintf(stderr, "%s\n", line.toLocal8Bit().constData());
            std::fflush(stderr);
        });
    Add(QStringLiteral("TViewWindowFm"), WidgetDeleter(messages));
    Dot();

    auto* goToPosition = GoToPositionFm();
    Add(QStringLiteral("TGoToPositionFm"), WidgetDeleter(goToPosition));
    Dot();
    auto* pictures = new TImageLoadedDm;
    Add(QStringLiteral("TImageLoadedDm"), Deleter(pictures));
    Dot();

    // The parameter dialog; it serves the ENTERDLG unit while it exists.
    auto* userDlg = new TUserDlgFm;
    userDlg->SetUnattended(IsUnattendedRun());
    Add(QStringLiteral("TUserDlgFm"), WidgetDeleter(userDlg));
    Dot();

    // CreateReportDataModule returns its own destroy function, which is stored as it is.
    Add(QStringLiteral("TRepDataMd"), CreateReportDataModule(IsUnattendedRun()));
    Dot();

    // Made after the data module, whose free routine its constructor sets, and so destroyed before
    // it.
    auto* plugins = new TPluginDm;
    Add(QStringLiteral("TPluginDm"), Deleter(plugins));
    Dot();

    Add(QStringLiteral("TPRepDm"), CreatePrintFormModule());
    Dot();

    Add(QStringLiteral("TCubeDm"), CreateCubeDataModule(IsUnattendedRun()));
    // The user guides of the cube window and the designer.
    olap::SetCubeDesignHelpHandler([] {
        // Looked up at call time, so a help request after the main window has gone does nothing.
        if (TMainFm* main = MainFm())
            main->AdminHelpA->trigger();
    });
    olap::TCubeFm::UserGuideHandler() = [] {
        if (TMainFm* main = MainFm())
            main->UserHelpA->trigger();
    };
    Dot();

    splash_->FinishLoading(500);
}

TLoadFm* TProgramBlock::Splash() const { return splash_.data(); }

int TProgramBlock::Run() {
    // A fatal error raised earlier ends the program with status 1 before any window shows.
    if (data::FatalErrorRaised())
        return 1;
    mainWindow_->show();
    const int loopStatus = QCoreApplication::exec();
    // Unattended runs answer with the command line's exit status, not the event loop's.
    if (IsUnattendedRun())
        return CommandLineExitStatus();
    return loopStatus;
}

} // namespace tamsel::workbench
