/*
 * Builds and tears down the script-tools world. Start runs the login harness, stores the scripts,
 * creates the image module, message window and script host, installs the tools, logs the
 * administrator in from the command line and then forgets the boxes the login showed. The
 * destructor works in the opposite order: it first deletes the tool windows, found by object name,
 * then runs pending deletions, resets the global hooks and shared options, and only then frees the
 * host, log and images.
 */
#include "scripttoolsfixture.h"

#include "data/loginstate.h"
#include "data/toolbarutils.h"
#include "workbench/mainfm.h"
#include "workbench/scripteditorfm.h"
#include "workbench/scripttools.h"
#include "workbench/searchdialogs.h"
#include "workbench/textsearch.h"
#include "workbench/tracerlink.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTest>

namespace tamsel::test {

ScriptToolsWorld::ScriptToolsWorld() = default;

ScriptToolsWorld::~ScriptToolsWorld() {
    // Windows of the tools first: they use the data module.
    // Deleting a window deletes its own top-level children (menus, dialogs).
    QList<QPointer<QWidget>> windows;
    // The list holds QPointer because deleting one window can delete another window in the list as
    // its child; that pointer then reads null, and deleting null does nothing.
    for (QWidget* w : QApplication::topLevelWidgets()) {
        const QString name = w->objectName();
        if (name.endsWith(QLatin1String("_Fm")) || name.contains(QLatin1String("_Fm_")) ||
            name.startsWith(QLatin1String("SQLViewFm")) || name == QLatin1String("FindScriptFm") ||
            name == QLatin1String("ScriptEditorFm"))
            windows << w;
    }
    for (const QPointer<QWidget>& w : windows)
        delete w.data();
    // Runs the deleteLater deletions that closing windows left pending, before the hooks and
    // modules below are reset.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    workbench::UninstallScriptTools();
    workbench::SetTextToolDialogRunner(nullptr);
    workbench::SetSearchBeep(nullptr);
    workbench::TImageDm::SetDialogRunner(nullptr);
    workbench::TracerLink() = workbench::TTracerLink();
    data::TextSearchOptions() = data::TTextSearchOptions();
    delete workbench::ConfirmReplaceDialog();
    delete workbench::ExistingGoToPositionFm();
    host.reset();
    log.reset();
    images.reset();
}

bool ScriptToolsWorld::Start(const QList<std::pair<QString, QString>>& scripts) {
    if (!harness.Start())
        return false;
    for (const auto& [name, text] : scripts)
        if (!harness.world.AddScript(name, text))
            return false;
    images = std::make_unique<workbench::TImageDm>();
    log = std::make_unique<data::TViewWindowFm>();
    host = std::make_unique<host::TScriptDm>();
    workbench::InstallScriptTools();
    harness.LoginFromCommandLine(QStringLiteral("MAIN=DBX"), QStringLiteral("admin"), QStringLiteral("admin-pw"));
    // Any access level other than 1 fails Start, with the login's box texts joined by '|' as the
    // error.
    if (data::AccessLevel() != 1) {
        harness.world.error = QStringLiteral("the administrator's login failed: ") + harness.BoxTexts().join('|');
        return false;
    }
    // The login's own boxes are dropped, so a test sees only the boxes its own actions raise.
    harness.boxes.shown.clear();
    return true;
}

QString ScriptToolsWorld::LogText() const { return log->Memo->toPlainText(); }

workbench::TScriptEditorFm* ScriptToolsWorld::OpenEditor(const QString& table, const QString& name, int kind,
                                                         const QString& descr) {
    const int id = Query(QStringLiteral("select ID from %1 where NAME='%2'").arg(table, name)).toInt();
    data::OpenTextEditor(name, id, descr, kind);
    return qobject_cast<workbench::TScriptEditorFm*>(TopLevelNamed(data::TextEditorWindowName(name, kind)));
}

} // namespace tamsel::test
