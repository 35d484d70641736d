// The main window's command keys pressed in the other windows of the script
// tools: in the script editor, an ini text's editor, the SQL runner and the
// script search they run the main window's commands; a key held with Alt
// that is no command does nothing; neither ever types into a text or marks
// it changed. A modal dialog keeps its keys.
#include "scripttoolsfixture.h"

#include "data/messagewindow.h"
#include "data/toolbarutils.h"
#include "data/windowlist.h"
#include "script/host/hoststate.h"
#include "workbench/findscriptfm.h"
#include "workbench/mainfm.h"
#include "workbench/scripteditorfm.h"
#include "workbench/sqlviewfm.h"
#include "workbench/tracerfm.h"

#include <Qsci/qsciscintilla.h>
#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace tamsel;
using tamsel::test::PressKey;
using tamsel::test::ScriptToolsWorld;
using tamsel::test::TopLevelNamed;
using workbench::TScriptEditorFm;

namespace {

const QString kLoop = QStringLiteral("program Loop;\nbegin\nend.");

bool WindowShown(const QString& windowName) {
    const QWidget* window = TopLevelNamed(windowName);
    return window && window->isVisible();
}

// Hides the windows the commands bring up, so the next key shows whether it
// brought them up again.
void HideCommandWindows() {
    for (const char* name : {"TracerFm", "ObjViewerFm", "FindScriptFm"})
        if (QWidget* window = TopLevelNamed(QLatin1String(name)))
            window->hide();
    if (QWidget* log = data::ViewWindowFm())
        log->hide();
}

// The administrator logged in, the main window shown with its commands
// up to date, none of the windows they bring up shown yet.
class CommandKeys : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(w.Start({{"LOOP", kLoop}})) << w.harness.world.error.toStdString();
        main = w.harness.window.get();
        main->show();
        main->UpdateActions();
        HideCommandWindows();
    }
    void TearDown() override {
        // The windows the main window's commands made go before the world.
        for (const char* name : {"ObjViewerFm", "FindScriptFm"})
            delete TopLevelNamed(QLatin1String(name));
    }

    ScriptToolsWorld w;
    workbench::TMainFm* main = nullptr;
};

} // namespace

TEST_F(CommandKeys, MainWindowKeysRunTheirCommandsAndNeverTypeIntoTheScript) {
    TScriptEditorFm* editor = w.OpenEditor("MX_SCR", "LOOP", 0);
    ASSERT_NE(editor, nullptr);
    QsciScintilla* text = editor->SynEditor;
    text->setCursorPosition(0, 0);

    // Alt+M, Alt+O, Alt+F: the message window, the object viewer, the script
    // search, as from the main window. Alt+T runs the tracer command when the
    // main window has it enabled (it is off while that window is inactive).
    PressKey(text, QKeyCombination(Qt::AltModifier, Qt::Key_M));
    EXPECT_TRUE(data::ViewWindowFm()->isVisible());
    const bool tracerCommand = main->ShowTraccer->isEnabled();
    PressKey(text, QKeyCombination(Qt::AltModifier, Qt::Key_T));
    EXPECT_EQ(WindowShown("TracerFm"), tracerCommand);
    PressKey(text, QKeyCombination(Qt::AltModifier, Qt::Key_O));
    EXPECT_TRUE(WindowShown("ObjViewerFm"));
    PressKey(text, QKeyCombination(Qt::AltModifier, Qt::Key_F));
    EXPECT_TRUE(WindowShown("FindScriptFm"));
    // Keys held with Alt that are no command, and Alt with Shift: nothing.
    for (const QKeyCombination key : {QKeyCombination(Qt::AltModifier, Qt::Key_Q),
                                      QKeyCombination(Qt::AltModifier, Qt::Key_2),
                                      QKeyCombination(Qt::AltModifier | Qt::ShiftModifier, Qt::Key_M)})
        PressKey(text, key);
    EXPECT_EQ(text->text(), kLoop);
    EXPECT_FALSE(editor->IsModified());
    EXPECT_EQ(editor->Panel1->text(), QString());
    // The editor's own keys and plain typing still work.
    PressKey(text, Qt::Key_X);
    EXPECT_EQ(text->text(), QStringLiteral("x") + kLoop);
    EXPECT_TRUE(editor->IsModified());
}

TEST_F(CommandKeys, TextsOfOtherWindowsTakeNoCharacterHeldWithAlt) {

    // An ini text's editor has no run command: Alt+R there is no command.
    ASSERT_TRUE(w.Exec("insert into MX_INI (ID, IDPARENT, NAME, NAMEUP, ISFOLDER, DESCR, INIDATA, HL) "
                       "values (9, 0, 'GREETING', 'GREETING', 0, 'd', '[Main]', 2)"));
    TScriptEditorFm* ini = w.OpenEditor("MX_INI", "GREETING", 2);
    ASSERT_NE(ini, nullptr);
    ini->UpdateActions();
    ASSERT_FALSE(ini->SaveAndRunA->isEnabled());
    PressKey(ini->SynEditor, QKeyCombination(Qt::AltModifier, Qt::Key_R));
    PressKey(ini->SynEditor, QKeyCombination(Qt::AltModifier, Qt::Key_M));
    EXPECT_EQ(ini->SynEditor->text(), QStringLiteral("[Main]"));
    EXPECT_FALSE(ini->IsModified());
    EXPECT_TRUE(data::ViewWindowFm()->isVisible());

    // The SQL runner's text.
    workbench::TSQLViewFm* runner = workbench::OpenSQLRunner();
    ASSERT_NE(runner, nullptr);
    runner->SynEditor->setText(QStringLiteral("select 1"));
    runner->SynEditor->setCursorPosition(0, 0);
    PressKey(runner->SynEditor, QKeyCombination(Qt::AltModifier, Qt::Key_Q));
    PressKey(runner->SynEditor, QKeyCombination(Qt::AltModifier, Qt::Key_O));
    EXPECT_EQ(runner->SynEditor->text(), QStringLiteral("select 1"));
    EXPECT_TRUE(WindowShown("ObjViewerFm"));

    // The script search's edit.
    main->ShowFindScriptA->trigger();
    auto* find = qobject_cast<workbench::TFindScriptFm*>(TopLevelNamed(QStringLiteral("FindScriptFm")));
    ASSERT_NE(find, nullptr);
    const auto runners = test::TopLevels<workbench::TSQLViewFm>;
    PressKey(find->Edit1, QKeyCombination(Qt::AltModifier, Qt::Key_Q));
    PressKey(find->Edit1, QKeyCombination(Qt::AltModifier, Qt::Key_N));
    EXPECT_EQ(find->Edit1->text(), QString());
    ASSERT_EQ(runners().size(), 2) << "Alt+N: a new SQL runner";
    for (workbench::TSQLViewFm* other : runners())
        if (other != runner)
            delete other;
    delete runner;
}

TEST_F(CommandKeys, AModalDialogKeepsItsKeys) {
    QDialog dialog;
    auto* edit = new QLineEdit(&dialog);
    bool logShown = true;
    QTimer::singleShot(0, &dialog, [&] {
        PressKey(edit, QKeyCombination(Qt::AltModifier, Qt::Key_M));
        logShown = data::ViewWindowFm()->isVisible();
        dialog.reject();
    });
    dialog.exec();
    EXPECT_FALSE(logShown);
    EXPECT_EQ(edit->text(), QString());
}
