// The script editor on a demo-style database: opened from the script tree,
// edited with Cyrillic text, saved, run, written to and read from files,
// refreshed; its highlighter and text kind; failed saves; the tracer's
// questions; positions counted in characters.
#include "scripttoolsfixture.h"

#include "data/datamd.h"
#include "data/loginstate.h"
#include "data/messagebox.h"
#include "data/toolbarutils.h"
#include "data/windowlist.h"
#include "platform/widgets/numedit.h"
#include "script/host/hoststate.h"
#include "support/devicefiles.h"
#include "workbench/editorpositions.h"
#include "workbench/mainfm.h"
#include "workbench/mxdbtree.h"
#include "workbench/scripteditorfm.h"
#include "workbench/searchdialogs.h"
#include "workbench/textsearch.h"
#include "workbench/tracerlink.h"

#include <Qsci/qscilexer.h>
#include <Qsci/qsciscintilla.h>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

using namespace tamsel;
using tamsel::test::PressKey;
using tamsel::test::ScriptToolsWorld;
using tamsel::test::TopLevelNamed;
using tamsel::test::TypeText;
using workbench::TScriptEditorFm;

namespace {

// Four lines; running it writes 'hi' to the message log.
const QString kHello = QStringLiteral("uses LOG;\nbegin\n  WriteLog('hi');\nend.");

// Looks up a top-level window by object name. The result is null both when no such window exists
// and when it is not a script editor.
TScriptEditorFm* Editor(const QString& windowName) { return qobject_cast<TScriptEditorFm*>(TopLevelNamed(windowName)); }

// Opens a stored record's editor as the opener does.
TScriptEditorFm* OpenEditor(ScriptToolsWorld& w, const QString& table, const QString& name, int kind) {
    // Opens through the world's opener with a fixed description.
    return w.OpenEditor(table, name, kind, QStringLiteral("описание"));
}

QByteArray FileBytes(const QString& path) {
    QFile f(path);
    // A file that cannot be read gives a marker rather than an empty array, so such a file never
    // matches expected contents.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

} // namespace

// Covers one editor's life: opening by double-click in the main window's script tree, typing,
// saving, running, file exchange, refreshing and hiding.
TEST(ScriptEditor, OpenedFromTheTreeEditedSavedRunAndExchangedWithFiles) {
    ScriptToolsWorld w;
    ASSERT_TRUE(w.Start({{"HELLO", kHello}})) << w.harness.world.error.toStdString();
    workbench::TMainFm* main = w.harness.window.get();
    main->show();
    QTreeWidget* tree = main->ScriptTree->TreeView;
    const auto found = tree->findItems(QStringLiteral("HELLO"), Qt::MatchExactly | Qt::MatchRecursive);
    ASSERT_EQ(found.size(), 1);
    const QPoint at = tree->visualItemRect(found.first()).center();
    // A click first makes the item current; the double-click then opens its editor, named after
    // the record with "_Fm".
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, at);
    TScriptEditorFm* editor = Editor(QStringLiteral("HELLO_Fm"));
    ASSERT_NE(editor, nullptr);
    EXPECT_TRUE(editor->isVisible());
    EXPECT_EQ(editor->windowTitle(), QStringLiteral("Редактор - HELLO"));
    EXPECT_EQ(editor->SynEditor->text(), kHello);
    EXPECT_TRUE(editor->Panel2->text().startsWith(QStringLiteral("Id=")));
    // The opened editor is listed in the window list.
    EXPECT_EQ(w.harness.windowList->List()->item(0)->text(), QStringLiteral("HELLO"));
    EXPECT_FALSE(editor->IsModified());

    // Type a line with Cyrillic letters after "begin".
    editor->SynEditor->setCursorPosition(1, 5);
    TypeText(editor->SynEditor, QStringLiteral("\n  WriteLog('Привет, мир');"));
    const QString edited =
        QStringLiteral("uses LOG;\nbegin\n  WriteLog('Привет, мир');\n  WriteLog('hi');\nend.");
    ASSERT_EQ(editor->SynEditor->text(), edited);
    EXPECT_EQ(editor->Panel1->text(), QStringLiteral("Изменен"));

    // Ctrl+S stores the text and clears the mark. The stored text is compared as UTF-8 bytes, so
    // any loss of the Cyrillic letters on the way through the database shows up.
    PressKey(editor->SynEditor, Qt::CTRL | Qt::Key_S);
    EXPECT_FALSE(editor->IsModified());
    const QString stored = w.Query(QStringLiteral("select SCRDATA from MX_SCR where NAME='HELLO'"));
    EXPECT_EQ(stored.toUtf8(), edited.toUtf8());
    EXPECT_TRUE(w.BoxTexts().isEmpty()) << w.BoxTexts().join('|').toStdString();

    // Alt+R runs the stored script on the host.
    PressKey(editor->SynEditor, Qt::ALT | Qt::Key_R);
    const QString log = w.LogText();
    EXPECT_TRUE(log.contains(QStringLiteral("Скрипт запущен (MAIN)"))) << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("Привет, мир")));
    EXPECT_TRUE(log.contains(QStringLiteral("Скрипт закончил работу без ошибок (MAIN)")));
    EXPECT_EQ(host::ScriptRunState, 0);

    // Save to a file: the same bytes as the row, as UTF-8.
    QTemporaryDir dir;
    const QString saved = dir.filePath(QStringLiteral("hello.pas"));
    QString proposed;
    // The runner sees the dialog before it is shown. It records the proposed file, which is the
    // record name with a .pas suffix, then supplies the temporary path and accepts.
    workbench::TImageDm::SetDialogRunner([&](QFileDialog& dialog, QString& chosen) {
        proposed = dialog.selectedFiles().value(0);
        chosen = saved;
        return true;
    });
    editor->SaveToFile->trigger();
    EXPECT_TRUE(proposed.endsWith(QStringLiteral("HELLO.pas"))) << proposed.toStdString();
    EXPECT_EQ(FileBytes(saved), stored.toUtf8());

    // Load from a file: the text is the file's and it counts as changed.
    const QString other = dir.filePath(QStringLiteral("other.pas"));
    const QString fromFile = QStringLiteral("begin\r\n  // Ещё один скрипт\r\nend.");
    {
        QFile f(other);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The file starts with the UTF-8 byte order mark and uses CRLF line ends. The editor text
        // must equal fromFile exactly, so the mark is dropped and the line ends are kept.
        f.write("\xEF\xBB\xBF" + fromFile.toUtf8());
    }
    workbench::TImageDm::SetDialogRunner([&](QFileDialog&, QString& chosen) {
        chosen = other;
        return true;
    });
    editor->LoadFromFile->trigger();
    EXPECT_EQ(editor->SynEditor->text(), fromFile);
    EXPECT_TRUE(editor->IsModified());

    // Refresh asks first; Cancel keeps the text, No reloads the row.
    w.harness.boxes.answers = {data::mrCancel};
    PressKey(editor->SynEditor, Qt::Key_F11);
    EXPECT_EQ(w.BoxTexts(), QStringList{"При обновлении изменения будут утерены. Сохранить изменения?"});
    EXPECT_EQ(editor->SynEditor->text(), fromFile);
    EXPECT_TRUE(editor->IsModified());
    w.harness.boxes.answers = {data::mrNo};
    editor->RefreshA->trigger();
    EXPECT_EQ(editor->SynEditor->text(), edited);
    EXPECT_FALSE(editor->IsModified());

    // Esc closes (hides) the window; the opener shows it again unchanged.
    PressKey(editor->SynEditor, Qt::Key_Escape);
    EXPECT_FALSE(editor->isVisible());
    data::OpenTextEditor(QStringLiteral("HELLO"), 1, QString(), 0);
    EXPECT_EQ(Editor(QStringLiteral("HELLO_Fm")), editor);
    EXPECT_TRUE(editor->isVisible());
}

// Neither a failed load nor a failed save touches the editor's text or mark; each failure shows a
// box.
TEST(ScriptEditor, FileErrorsAreReportedAndNothingChanges) {
    ScriptToolsWorld w;
    ASSERT_TRUE(w.Start({{"HELLO", kHello}})) << w.harness.world.error.toStdString();
    TScriptEditorFm* editor = OpenEditor(w, "MX_SCR", "HELLO", 0);
    ASSERT_NE(editor, nullptr);
    QTemporaryDir dir;
    const QString latin1 = dir.filePath(QStringLiteral("cp1251.pas"));
    {
        QFile f(latin1);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Bytes that are not valid UTF-8, so the load is refused.
        f.write("begin \xCF\xF0\xE8 end."); // Windows-1251 letters: not UTF-8
    }
    QString saveTo = dir.filePath(QStringLiteral("no/such/x.pas"));
    // One runner serves both directions by checking the accept mode. saveTo is captured by
    // reference, so changing it below redirects the next save.
    workbench::TImageDm::SetDialogRunner([&](QFileDialog& dialog, QString& chosen) {
        chosen = dialog.acceptMode() == QFileDialog::AcceptOpen ? latin1 : saveTo;
        return true;
    });
    editor->LoadFromFile->trigger();
    EXPECT_EQ(editor->SynEditor->text(), kHello);
    EXPECT_FALSE(editor->IsModified());
    editor->SaveToFile->trigger();
    ASSERT_EQ(w.BoxTexts().size(), 2);
    EXPECT_TRUE(w.BoxTexts().at(0).contains(QStringLiteral("UTF-8")));
    // The directory does not exist, so the save fails and the box carries the system's error text.
    EXPECT_EQ(w.BoxTexts().at(1), "Не удалось сохранить файл " + saveTo + ": Нет такого файла или папки");
    // A device that takes nothing is told as such, and stays a device.
    saveTo = test::fullDevice(dir.path());
    editor->SaveToFile->trigger();
    ASSERT_EQ(w.BoxTexts().size(), 3);
    EXPECT_EQ(w.BoxTexts().at(2), "Не удалось сохранить файл " + saveTo + ": На диске не осталось места");
    EXPECT_TRUE(test::isCharDevice(saveTo));
}

// The HL column picks only the colouring; which table the text comes from decides its kind and its
// actions.
TEST(ScriptEditor, TextKindAndHighlighterAreKeptApart) {
    ScriptToolsWorld w;
    ASSERT_TRUE(w.Start({{"HELLO", kHello}, {"SQLISH", "select 1"}})) << w.harness.world.error.toStdString();
    // A script stored with the SQL highlighter: SQL colouring, still a script.
    ASSERT_TRUE(w.Exec("update MX_SCR set HL=1 where NAME='SQLISH'"));
    // A script row with HL 1 opens with the SQL lexer but keeps text kind 0, so its run actions
    // stay available.
    TScriptEditorFm* script = OpenEditor(w, "MX_SCR", "SQLISH", 0);
    ASSERT_NE(script, nullptr);
    EXPECT_EQ(script->HighlighterIndex(), 1);
    EXPECT_EQ(script->ComboBox1->currentText(), QStringLiteral("SQL"));
    EXPECT_STREQ(script->SynEditor->lexer()->language(), "SQL");
    EXPECT_EQ(script->EditedTextKind(), 0);
    EXPECT_FALSE(script->IsModified());
    script->UpdateActions();
    EXPECT_TRUE(script->SaveAndRunA->isVisible());
    EXPECT_TRUE(script->SaveAndRunA->isEnabled());

    // Choosing another highlighter marks the text; saving stores the index.
    script->ComboBox1->setCurrentIndex(4);
    EXPECT_TRUE(script->IsModified());
    EXPECT_STREQ(script->SynEditor->lexer()->language(), "FoxPro");
    script->SaveA->trigger();
    EXPECT_EQ(w.Query("select HL from MX_SCR where NAME='SQLISH'"), "4");

    // An SQL text stored with HL 0 (Pascal colours) has no run actions, and
    // its files are SQL files.
    ASSERT_TRUE(w.Exec("insert into MX_SQL (ID, IDPARENT, NAME, NAMEUP, ISFOLDER, DESCR, SQLDATA, HL) "
                       "values (7, 0, 'HELLO', 'HELLO', 0, 'd', 'select * from MX_SCR', 0)"));
    // Kind 1 reads from MX_SQL. Its window name gains "_SQL", so it does not clash with the script
    // HELLO's "HELLO_Fm".
    TScriptEditorFm* sql = OpenEditor(w, "MX_SQL", "HELLO", 1);
    ASSERT_NE(sql, nullptr);
    EXPECT_EQ(sql->objectName(), QStringLiteral("HELLO_Fm_SQL"));
    EXPECT_EQ(sql->windowTitle(), QStringLiteral("Редактор sql-файлов  - HELLO"));
    EXPECT_EQ(sql->HighlighterIndex(), 0);
    sql->UpdateActions();
    for (QAction* a : {sql->SaveAndRunA, sql->SaveAndRunStep, sql->ScriptStopA}) {
        EXPECT_FALSE(a->isVisible()) << a->objectName().toStdString();
        EXPECT_FALSE(a->isEnabled()) << a->objectName().toStdString();
    }
    // Triggering the hidden, disabled run action must not start the script of the same name.
    sql->SaveAndRunA->trigger(); // runs nothing, not the script HELLO
    EXPECT_FALSE(w.LogText().contains(QStringLiteral("Скрипт запущен")));
    QString filter;
    // The runner records the name filters and returns false, cancelling the dialog, so nothing is
    // written.
    workbench::TImageDm::SetDialogRunner([&](QFileDialog& dialog, QString&) {
        filter = dialog.nameFilters().join('|');
        return false;
    });
    sql->SaveToFile->trigger();
    EXPECT_TRUE(filter.contains(QStringLiteral("*.sql"))) << filter.toStdString();
}

TEST(ScriptEditor, FailedSavesRollBackKeepTheMarkAndStopWhatFollows) {
    ScriptToolsWorld w;
    ASSERT_TRUE(w.Start({{"HELLO", kHello}, {"GONE", kHello}})) << w.harness.world.error.toStdString();
    const QString failure = QStringLiteral("Ошибка сохранения скрипта в базу данных: ");

    // The database refuses the update: rolled back, the mark stays.
    ASSERT_TRUE(w.Exec("create trigger NO_HELLO before update on MX_SCR when old.NAME='HELLO' "
                       "begin select raise(abort, 'read only'); end"));
    TScriptEditorFm* hello = OpenEditor(w, "MX_SCR", "HELLO", 0);
    ASSERT_NE(hello, nullptr);
    hello->show();
    hello->SynEditor->append(QStringLiteral("\n// новая строка"));
    hello->SaveA->trigger();
    // The failed save shows one box: the fixed prefix and then the database's message. The text
    // stays marked, the row is unchanged, and no transaction is left open on the first connection.
    ASSERT_EQ(w.BoxTexts().size(), 1);
    EXPECT_TRUE(w.BoxTexts().at(0).startsWith(failure)) << w.BoxTexts().at(0).toStdString();
    EXPECT_TRUE(w.BoxTexts().at(0).contains("read only")) << w.BoxTexts().at(0).toStdString();
    EXPECT_TRUE(hello->IsModified());
    EXPECT_EQ(w.Query("select SCRDATA from MX_SCR where NAME='HELLO'"), kHello);
    EXPECT_FALSE(data::TDataMd::Instance()->Connections[0].InTransaction);

    // A row deleted meanwhile: the save fails instead of losing the text.
    TScriptEditorFm* gone = OpenEditor(w, "MX_SCR", "GONE", 0);
    ASSERT_NE(gone, nullptr);
    gone->show();
    gone->SynEditor->append(QStringLiteral("\n// правка"));
    // The row is deleted behind the open editor. The update finds no row to change, and the save
    // reports the script as missing.
    ASSERT_TRUE(w.Exec("delete from MX_SCR where NAME='GONE'"));
    w.harness.boxes.shown.clear();
    gone->SaveA->trigger();
    ASSERT_EQ(w.BoxTexts().size(), 1);
    EXPECT_TRUE(w.BoxTexts().at(0).startsWith(failure + QStringLiteral("Скрипт не найден: GONE"))) << w.BoxTexts().at(0).toStdString();
    EXPECT_TRUE(gone->IsModified());
    EXPECT_EQ(gone->Panel1->text(), QStringLiteral("Изменен"));

    // Save and run after a failed save runs nothing.
    gone->SaveAndRunA->trigger();
    EXPECT_FALSE(w.LogText().contains(QStringLiteral("Скрипт запущен"))) << w.LogText().toStdString();

    // Yes to the closing question with a failing save keeps the window.
    w.harness.boxes.shown.clear();
    w.harness.boxes.answers = {data::mrYes};
    // Yes to the closing question tries a save that fails. The close is refused, and the boxes are
    // the question and then the failure.
    EXPECT_FALSE(gone->close());
    EXPECT_TRUE(gone->isVisible());
    ASSERT_EQ(w.BoxTexts().size(), 2);
    EXPECT_EQ(w.BoxTexts().at(0), QStringLiteral("GONE Сохранить изменения?"));
    // No closes without saving; Cancel keeps it.
    w.harness.boxes.answers = {data::mrCancel};
    // Cancel also refuses the close; No closes without saving.
    EXPECT_FALSE(gone->close());
    w.harness.boxes.answers = {data::mrNo};
    EXPECT_TRUE(gone->close());
    EXPECT_FALSE(gone->isVisible());

    // Refresh answered Yes with a failing save keeps the edited text.
    w.harness.boxes.answers = {data::mrYes};
    const QString text = hello->SynEditor->text();
    hello->RefreshA->trigger();
    EXPECT_EQ(hello->SynEditor->text(), text);
    EXPECT_TRUE(hello->IsModified());
}

// Opening a record that no longer exists shows a box naming it and its id.
TEST(ScriptEditor, DeletedRecordShowsTheBoxAndLeavesNoWindow) {
    ScriptToolsWorld w;
    ASSERT_TRUE(w.Start({{"HELLO", kHello}})) << w.harness.world.error.toStdString();
    const int id = w.Query("select ID from MX_SCR where NAME='HELLO'").toInt();
    ASSERT_TRUE(w.Exec("delete from MX_SCR"));
    data::OpenTextEditor(QStringLiteral("HELLO"), id, QString(), 0);
    EXPECT_EQ(w.BoxTexts(), QStringList{QStringLiteral("Скрипт не найден: HELLO ID= %1").arg(id)});
    // The editor created for the missing record is only queued for deletion. Running deferred
    // deletes completes it, after which neither a window nor a window-list entry remains.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(TopLevelNamed(QStringLiteral("HELLO_Fm")), nullptr);
    EXPECT_EQ(w.harness.windowList->List()->Count(), 0);
}

TEST(ScriptEditor, RunAndStepActionsFollowTheRunStateAndTheTracer) {
    ScriptToolsWorld w;
    ASSERT_TRUE(w.Start({{"HELLO", kHello}})) << w.harness.world.error.toStdString();
    TScriptEditorFm* editor = OpenEditor(w, "MX_SCR", "HELLO", 0);
    ASSERT_NE(editor, nullptr);
    editor->UpdateActions();
    EXPECT_TRUE(editor->SaveAndRunA->isEnabled());
    EXPECT_FALSE(editor->ScriptStopA->isEnabled());
    // Step stays enabled even with no tracer, because stepping creates one.
    EXPECT_TRUE(editor->SaveAndRunStep->isEnabled()); // it makes the tracer when there is none

    // A tracer holding another script.
    bool tracing = false, cleared = false, unloaded = false;
    QString loaded;
    // The tracer link's hooks are replaced with lambdas. HasLoadedScript reports a loaded script
    // 'OTHER' until ClearLoaded runs.
    workbench::TTracerLink& tracer = workbench::TracerLink();
    tracer.Exists = [] { return true; };
    tracer.HasLoadedScript = [&] { return !cleared; };
    tracer.ScriptName = [] { return QStringLiteral("OTHER"); };
    tracer.ClearLoaded = [&] { cleared = true; };
    tracer.StopAndUnload = [&] { unloaded = true; };
    tracer.Tracing = [&] { return tracing; };
    tracer.LoadAndShow = [&](const QString& name) { loaded = name; };
    editor->UpdateActions();
    EXPECT_TRUE(editor->SaveAndRunStep->isEnabled());

    // While a script runs: no run, no step; stop unless the tracer runs it.
    host::ScriptRunState = 1;
    editor->UpdateActions();
    EXPECT_FALSE(editor->SaveAndRunA->isEnabled());
    EXPECT_FALSE(editor->SaveAndRunStep->isEnabled());
    EXPECT_TRUE(editor->ScriptStopA->isEnabled());
    tracing = true;
    editor->UpdateActions();
    EXPECT_FALSE(editor->ScriptStopA->isEnabled());
    tracing = false;
    editor->UpdateActions();
    // Stopping sets the run state back to 0.
    editor->ScriptStopA->trigger();
    EXPECT_EQ(host::ScriptRunState, 0);

    // No to unloading the tracer's script: nothing runs, its script stays loaded no more.
    w.harness.boxes.answers = {data::mrNo};
    editor->SaveAndRunA->trigger();
    EXPECT_EQ(w.BoxTexts(), QStringList{"Выгрузить скрипт OTHER из окна трассировки?"});
    EXPECT_TRUE(cleared);
    EXPECT_FALSE(unloaded);
    EXPECT_FALSE(w.LogText().contains(QStringLiteral("Скрипт запущен")));

    // Step: saves and hands the script to the tracer.
    cleared = false;
    w.harness.boxes.shown.clear();
    w.harness.boxes.answers = {data::mrYes};
    editor->SynEditor->append(QStringLiteral("\n// шаг"));
    editor->UpdateActions();
    editor->SaveAndRunStep->trigger();
    EXPECT_EQ(w.BoxTexts(),
              QStringList{"Выгрузить скрипт OTHER из окна трассировки и загрузить скрипт HELLO?"});
    EXPECT_TRUE(unloaded);
    EXPECT_EQ(loaded, QStringLiteral("HELLO"));
    EXPECT_FALSE(editor->IsModified());
}

// The editor's positions are byte offsets into UTF-8; the helpers convert them to character counts
// and back.
TEST(ScriptEditor, PositionsAreCharactersWithCyrillicTextBeforeThem) {
    ScriptToolsWorld w;
    const QString text = QStringLiteral("// Привет, мир\nbegin\n  x := 'ё';\nend.");
    ASSERT_TRUE(w.Start({{"CYR", text}})) << w.harness.world.error.toStdString();
    TScriptEditorFm* editor = OpenEditor(w, "MX_SCR", "CYR", 0);
    ASSERT_NE(editor, nullptr);
    QsciScintilla* e = editor->SynEditor;

    // Byte and character positions both ways.
    struct Case {
        int chars;
        long bytes;
    };
    for (const Case& c : {Case{0, 0}, Case{3, 3}, Case{4, 5}, Case{10, 16}, Case{11, 17}, Case{15, 24}, Case{30, 40}}) {
        EXPECT_EQ(workbench::BytePosFromChar(e, c.chars), c.bytes) << c.chars;
        EXPECT_EQ(workbench::CharPosFromByte(e, c.bytes), c.chars) << c.bytes;
    }
    // Positions past the end clamp to the text's total byte size, and negative positions clamp to
    // 0.
    EXPECT_EQ(workbench::BytePosFromChar(e, 1000), long(text.toUtf8().size()));
    EXPECT_EQ(workbench::BytePosFromChar(e, -3), 0);

    // The status bar: line, column and the character position.
    e->setCursorPosition(1, 2);
    // Line and column are shown from 1. The position counts characters from the text's start: the
    // 15 of line one with its newline, plus 2, gives 17.
    EXPECT_EQ(editor->Panel0->text(), QStringLiteral("2:3 Поз:17"));

    // Go to position 11 (the "м" of "мир"): the caret lands there, nothing selected.
    workbench::SetTextToolDialogRunner([](QDialog& dialog) {
        auto* goTo = qobject_cast<workbench::TGoToPositionFm*>(&dialog);
        if (!goTo)
            return int(QDialog::Rejected);
        goTo->MaskEdit1->setText(QStringLiteral("11"));
        goTo->done(QDialog::Accepted);
        return goTo->result();
    });
    editor->GoToPosA->trigger();
    EXPECT_EQ(workbench::SelectionStartChar(e), 11);
    EXPECT_FALSE(e->hasSelectedText());
    EXPECT_EQ(e->text().mid(11, 3), QStringLiteral("мир"));
    // Character 11 lies on the first line at column 11, shown as 1:12.
    EXPECT_EQ(editor->Panel0->text(), QStringLiteral("1:12 Поз:11"));
}

// F3 repeats the stored search in the stored direction; Ctrl+F3 repeats it the other way.
TEST(ScriptEditor, FindNextFollowsTheStoredDirectionAndFindPreviousGoesAgainstIt) {
    ScriptToolsWorld w;
    ASSERT_TRUE(w.Start({{"HELLO", QStringLiteral("x1 x2 x3")}})) << w.harness.world.error.toStdString();
    TScriptEditorFm* editor = OpenEditor(w, "MX_SCR", "HELLO", 0);
    ASSERT_NE(editor, nullptr);
    workbench::SetSearchBeep([] {});
    data::TextSearchOptions().SearchText = QStringLiteral("x");
    data::TextSearchOptions().Backward = false;
    // The window's first repeated search covers the whole text from its start.
    PressKey(editor->SynEditor, Qt::Key_F3);
    EXPECT_EQ(editor->SynEditor->selectedText(), QStringLiteral("x"));
    EXPECT_EQ(workbench::SelectionStartChar(editor->SynEditor), 0);
    // After a dialog search the window searches on from the caret.
    workbench::SetTextToolDialogRunner([](QDialog& dialog) {
        dialog.done(QDialog::Accepted);
        return dialog.result();
    });
    editor->FindA->trigger(); // "x" again: the hit at 3
    EXPECT_EQ(workbench::SelectionStartChar(editor->SynEditor), 3);
    PressKey(editor->SynEditor, Qt::Key_F3);
    EXPECT_EQ(workbench::SelectionStartChar(editor->SynEditor), 6);
    PressKey(editor->SynEditor, Qt::CTRL | Qt::Key_F3);
    EXPECT_EQ(workbench::SelectionStartChar(editor->SynEditor), 3);
    data::TextSearchOptions().Backward = true;
    // With the stored direction now backward, Ctrl+F3 goes forward, from 3 to 6.
    PressKey(editor->SynEditor, Qt::CTRL | Qt::Key_F3); // against "backward": forward
    EXPECT_EQ(workbench::SelectionStartChar(editor->SynEditor), 6);
}

TEST(ScriptEditor, CopyAsRtfPutsStyledTextAndPlainTextOnTheClipboard) {
    ScriptToolsWorld w;
    ASSERT_TRUE(w.Start({{"HELLO", QStringLiteral("begin // Всё\nend.")}})) << w.harness.world.error.toStdString();
    TScriptEditorFm* editor = OpenEditor(w, "MX_SCR", "HELLO", 0);
    ASSERT_NE(editor, nullptr);
    // The text is exported whole with nothing selected.
    editor->CopyAsRTF->trigger();
    const QMimeData* data = QApplication::clipboard()->mimeData();
    ASSERT_NE(data, nullptr);
    ASSERT_TRUE(data->hasFormat(QStringLiteral("text/rtf")));
    const QByteArray rtf = data->data(QStringLiteral("text/rtf"));
    // The RTF part carries the document's title and the Cyrillic letters as Unicode escapes. The
    // plain-text part holds the unchanged source.
    EXPECT_TRUE(rtf.startsWith("{\\rtf1"));
    EXPECT_TRUE(rtf.contains("{\\info{\\title Source file exported to clipboard (native format)}}"));
    EXPECT_TRUE(rtf.contains("\\u1042?\\u1089?\\u1105?")); // "Всё"
    EXPECT_TRUE(rtf.contains("\\red0\\green128\\blue0;")); // comments are green
    EXPECT_EQ(data->text(), QStringLiteral("begin // Всё\nend."));
}
