/*
 * Drives the program's login against a LoginWorld: Start builds the world, StartOn reads its
 * local, language and login settings and creates the data, report and window-list modules, and
 * Window and the Login methods create the main window and connect. Message boxes go to the
 * recording boxes while the harness lives, and the script host hook records every script name
 * asked for and returns scriptBehaviour's outcome. The destructor logs out and resets the globals
 * the harness touched.
 */
#include "loginharness.h"

#include "data/connection.h"
#include "data/datamd.h"
#include "data/languagesettings.h"
#include "data/localsettings.h"
#include "data/loginstate.h"
#include "data/textconvert.h"
#include "data/windowlist.h"
#include "reports/repdatamd.h"
#include "support/boxtexts.h"
#include "workbench/commandline.h"
#include "workbench/mainfm.h"
#include "workbench/passwordfm.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace tamsel::test {

LoginHarness::LoginHarness() : scopedBoxes_(std::make_unique<data::ScopedMessageBoxUi>(boxes)) {}

LoginHarness::~LoginHarness() {
    // Disconnect runs only while a window, the data module and connection 0 all exist; queued
    // answers are cleared first so a test's leftovers do not answer boxes shown during logout, and
    // exceptions are swallowed so the resets below still run.
    if (window && data::TDataMd::Instance() && data::IsDatabaseConnected(0)) {
        boxes.answers.clear();
        try {
            window->Disconnect();
        } catch (...) {
        }
    }
    window.reset();
    windowList.reset();
    workbench::CommandLine() = workbench::TCommandLine();
    workbench::QuietExit() = false;
    workbench::CommandLineExitStatus() = 1;
    workbench::ScriptHostHooks() = workbench::TScriptHostHooks();
    reports_.reset();
    dataMd_.reset();
    data::ResetLoginState();
    data::ResetLocalSettings();
    data::ResetLanguageSettings();
    data::SetPasswordHook(nullptr);
}

bool LoginHarness::Start(bool postgresDatabase, const QString& pgDatabase) {
    if (!(postgresDatabase ? world.BuildPostgres(pgDatabase) : world.BuildSqlite()))
        return false;
    StartOn(world.programFile);
    return true;
}

void LoginHarness::StartOn(const QString& programFile) {
    data::InitLocalIniName(programFile);
    data::ReadLocalSettings();
    data::ReadLanguageFile();
    dataMd_ = std::make_unique<data::TDataMd>();
    reports_ = std::make_unique<reports::TRepDataMd>();
    windowList = std::make_unique<data::TWindowsListFm>();
    workbench::ScriptHostHooks().RunScriptByName = [this](const QString& name, bool) {
        scriptsRun << name;
        return scriptBehaviour ? scriptBehaviour(name) : workbench::TScriptRunOutcome::Missing;
    };
}

workbench::TMainFm* LoginHarness::Window(const QStringList& arguments) {
    window = std::make_unique<workbench::TMainFm>(arguments);
    return window.get();
}

void LoginHarness::LoginThroughDialog(const QString& code, const QString& user, const QString& password) {
    if (!window)
        Window();
    workbench::TPasswordFm* form = window->PasswordDlg()->Form();
    // Queued with a zero timer on the form, so the typing runs from the event loop Connect enters
    // while the dialog is up; the connection is chosen by its visible text.
    QTimer::singleShot(0, form, [form, code, user, password] {
        form->DataBaseCb->setCurrentIndex(form->DataBaseCb->findText(code));
        form->UserNameEd->clear();
        QTest::keyClicks(form->UserNameEd, user);
        QTest::keyClicks(form->PasswordEd, password);
        QTest::mouseClick(form->OkBt, Qt::LeftButton);
    });
    window->Connect();
}

void LoginHarness::LoginFromCommandLine(const QString& code, const QString& user, const QString& password,
                                        const QString& script, const QString& close) {
    Window({world.programFile, code, user, password, script, close});
    window->Connect();
}

QStringList LoginHarness::BoxTexts() const { return test::BoxTexts(boxes, true); }

} // namespace tamsel::test
