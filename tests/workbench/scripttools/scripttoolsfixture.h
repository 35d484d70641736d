// A demo-style world for the script tools: an administrator logged in on a
// SQLite database with stored scripts, the real script host, the message
// window, the image module and the tools installed as at start-up. Windows
// the tools open are found by name and freed at the end.
#pragma once

#include "data/messagewindow.h"
#include "script/host/scriptdm.h"
#include "workbench/imagemd.h"
#include "workbench/login/loginharness.h"
#include "support/widgets/find.h"
#include "support/widgets/keys.h"

#include <QString>
#include <memory>

class QWidget;
class QsciScintilla;
namespace tamsel::workbench {
class TScriptEditorFm;
}

namespace tamsel::test {

class ScriptToolsWorld {
public:
    ScriptToolsWorld();
    ~ScriptToolsWorld();

    // Builds the database, adds the scripts (name, text pairs) and logs the
    // administrator in; false with world.error set on failure.
    bool Start(const QList<std::pair<QString, QString>>& scripts);
    // The first column of the first row of a query on the world's database.
    QString Query(const QString& sql) { return harness.world.Query(sql); }
    bool Exec(const QString& sql) { return harness.world.Exec(sql); }
    QStringList BoxTexts() const { return harness.BoxTexts(); }
    // The message window's lines.
    QString LogText() const;
    // Opens the editor of the record of that name in the table (MX_SCR,
    // MX_SQL, MX_INI) as the opener does; the editor, or nullptr.
    workbench::TScriptEditorFm* OpenEditor(const QString& table, const QString& name, int kind,
                                           const QString& descr = QString());

    LoginHarness harness;
    std::unique_ptr<workbench::TImageDm> images;
    std::unique_ptr<data::TViewWindowFm> log;
    std::unique_ptr<host::TScriptDm> host;
};

} // namespace tamsel::test
