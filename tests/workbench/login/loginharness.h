// The pieces of the program a login needs, created around a LoginWorld: the
// settings read, the main data module, the report module, the window list,
// a recording message-box seam and a script host stand-in that records the
// scripts asked for and answers as the test says.
#pragma once

#include "data/messageboxui.h"
#include "data/windowlist.h"
#include "loginfixture.h"
#include "workbench/loginscripts.h"

#include <QStringList>
#include <QWidget>
#include <functional>
#include <memory>

#include <ostream>

#include "support/qtprint.h"

namespace tamsel::data {
class TDataMd;
class TWindowsListFm;
} // namespace tamsel::data
namespace tamsel::reports {
class TRepDataMd;
}
namespace tamsel::workbench {
class TMainFm;
}

namespace tamsel::test {

class LoginHarness {
public:
    LoginHarness();
    ~LoginHarness();

    // Reads the world's settings and creates the modules; false with
    // world.error set when the world cannot be built.
    bool Start(bool postgresDatabase = false, const QString& pgDatabase = QString());
    // The same on settings made elsewhere: the local ini file of programFile.
    void StartOn(const QString& programFile);
    // A main window reading these program arguments.
    workbench::TMainFm* Window(const QStringList& arguments = {});
    // Logs in through the dialog, filling it with QTest as a user would.
    void LoginThroughDialog(const QString& code, const QString& user, const QString& password);
    // Logs in from a command line: code, user, password, script, close flag.
    void LoginFromCommandLine(const QString& code, const QString& user, const QString& password,
                              const QString& script = QStringLiteral("NONE"), const QString& close = QStringLiteral("FALSE"));

    QStringList BoxTexts() const;

    LoginWorld world;
    data::RecordingMessageBoxUi boxes;
    QStringList scriptsRun;
    // What a stored script run does (default: the script is missing).
    std::function<workbench::TScriptRunOutcome(const QString&)> scriptBehaviour;
    std::unique_ptr<workbench::TMainFm> window;
    std::unique_ptr<data::TWindowsListFm> windowList;

private:
    std::unique_ptr<data::ScopedMessageBoxUi> scopedBoxes_;
    std::unique_ptr<data::TDataMd> dataMd_;
    std::unique_ptr<reports::TRepDataMd> reports_;
};

// A script editor with unsaved changes, as the window list sees one.
class ModifiedEditorWindow : public QWidget, public data::TTextEditorWindow {
public:
    explicit ModifiedEditorWindow(const QString& scriptName) : name_(scriptName) {
        setObjectName(scriptName + QStringLiteral("_Fm"));
    }
    QWidget* EditorWidget() override { return this; }
    void SetUp(const QString&, int, const QString&, const QString&, const QString&) override {}
    void SetScriptName(const QString&) override {}
    void SetRecordId(int) override {}
    void SetDescr(const QString&) override {}
    void SetWindowListKind(int) override {}
    bool LoadFromDB() override { return true; }
    QString ScriptName() const override { return name_; }
    int TextKind() const override { return 0; }
    bool IsModified() const override { return true; }
    void Save() override {}

private:
    QString name_;
};

inline const char* const kWrongPassword =
    "Имя пользователя или пароль введен неверно. Ошибка подключения к базе данных.";

} // namespace tamsel::test
