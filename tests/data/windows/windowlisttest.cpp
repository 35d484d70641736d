// The window list: newest first, trimming to 50 without losing unsaved work,
// editors listed by name and kind, entries of vanished windows, deleting with
// the saving question.
#include "data/languagesettings.h"
#include "data/messagebox.h"
#include "data/messageboxui.h"
#include "data/windowlist.h"
#include "windowtestsupport.h"

#include <QAction>
#include <QPointer>
#include <memory>
#include <vector>

using namespace tamsel::data;
using tamsel::test::FakeTextEditor;
using tamsel::test::WindowHooksFixture;
using tamsel::test::runDeferredDeletes;

namespace {

// The window has no parent, so the caller owns it; the list shows its title, the name plus "
// caption".
QWidget* newWindow(const QString& name) {
    auto* w = new QWidget;
    w->setObjectName(name);
    w->setWindowTitle(name + QStringLiteral(" caption"));
    return w;
}

class WindowListTest : public WindowHooksFixture {
protected:
    // Windows the list already freed are null in their QPointers, so only survivors are deleted.
    void TearDown() override {
        for (auto& w : windows) delete w.data();
        WindowHooksFixture::TearDown();
    }
    // Every registered window is also kept in windows, so tests can check by index whether the
    // list freed it.
    QWidget* add(TWindowsListFm& fm, const QString& name) {
        QWidget* w = newWindow(name);
        windows << w;
        fm.RegisterWindow(w);
        return w;
    }
    QList<QPointer<QWidget>> windows;
};

TEST_F(WindowListTest, FiftyFirstRegistrationFreesTheOldest) {
    TWindowsListFm fm;
    EXPECT_EQ(WindowsListFm(), &fm);
    EXPECT_EQ(fm.List()->MaxWindows(), 50);
    for (int i = 0; i < 50; ++i) add(fm, QStringLiteral("WL_W%1").arg(i));
    // Being visible does not protect the oldest window from trimming.
    windows[0]->show(); // visible or not, the oldest goes
    EXPECT_EQ(fm.List()->Count(), 50);
    add(fm, QStringLiteral("WL_W50"));
    // The list frees windows with deferred deletes, so they run before the QPointers are checked.
    runDeferredDeletes();
    EXPECT_EQ(fm.List()->Count(), 50);
    EXPECT_TRUE(windows[0].isNull());
    EXPECT_FALSE(windows[1].isNull());
    EXPECT_EQ(fm.List()->item(0)->text(), QStringLiteral("WL_W50 caption"));
    // Newest entries are at row 0, so with WL_W0 gone the last record (49) is WL_W1.
    EXPECT_EQ(fm.List()->Record(49).Name, QStringLiteral("WL_W1"));
}

TEST_F(WindowListTest, TrimmingPassesOverWindowsWithUnsavedChanges) {
    TWindowsListFm fm;
    fm.List()->SetMaxWindows(3);
    auto* editor = new FakeTextEditor;
    editor->setObjectName(QStringLiteral("WL_ED_Fm"));
    editor->Name = QStringLiteral("WL_ED");
    editor->Modified = true;
    windows << editor;
    fm.RegisterWindow(editor);
    // The editor is skipped by its Modified flag, and this widget by Qt's window-modified mark.
    QWidget* changed = add(fm, QStringLiteral("WL_CHANGED"));
    changed->setWindowModified(true);
    add(fm, QStringLiteral("WL_PLAIN"));
    add(fm, QStringLiteral("WL_NEW"));
    runDeferredDeletes();
    EXPECT_FALSE(windows[0].isNull());
    EXPECT_FALSE(windows[1].isNull());
    // Index 2 is WL_PLAIN: of the three older windows it is the oldest without changes, and it is
    // freed without the editor being saved.
    EXPECT_TRUE(windows[2].isNull()); // the oldest window without changes went
    EXPECT_EQ(fm.List()->Count(), 3);
    EXPECT_EQ(editor->Saves, 0);

    // When every older window holds changes the list grows rather than lose them.
    add(fm, QStringLiteral("WL_NEWER"));
    runDeferredDeletes();
    // Index 3 is WL_NEW, now the oldest window without changes.
    EXPECT_TRUE(windows[3].isNull());
    EXPECT_EQ(fm.List()->Count(), 3);
    // Index 4 is WL_NEWER; once it is marked too, no older window can go, so the list grows past
    // its maximum to 4.
    windows[4]->setWindowModified(true);
    add(fm, QStringLiteral("WL_NEWEST"));
    EXPECT_EQ(fm.List()->Count(), 4);
}

TEST_F(WindowListTest, EditorsAreListedByNameAndKind) {
    TWindowsListFm fm;
    const int kinds[] = {0, 1, 2, 3};
    for (int kind : kinds) {
        auto* editor = new FakeTextEditor;
        editor->setObjectName(QStringLiteral("WL_NAME_%1").arg(kind));
        editor->Name = QStringLiteral("NAME");
        editor->Kind = kind;
        windows << editor;
        fm.RegisterWindow(editor);
    }
    // Every editor shares the name NAME. Rows are newest first: kind 2 shows ":INI", kind 1
    // ":SQL", kind 0 the bare name, and kind 3 adds no row.
    EXPECT_EQ(fm.List()->count(), 3); // kind 3 is not listed
    EXPECT_EQ(fm.List()->item(0)->text(), QStringLiteral("NAME :INI"));
    EXPECT_EQ(fm.List()->item(1)->text(), QStringLiteral("NAME :SQL"));
    EXPECT_EQ(fm.List()->item(2)->text(), QStringLiteral("NAME"));
    // The text lookup ignores case and gives -1 when nothing matches.
    EXPECT_EQ(fm.List()->IndexOfText(QStringLiteral("name")), 2);
    EXPECT_EQ(fm.List()->IndexOfText(QStringLiteral("other")), -1);
}

TEST_F(WindowListTest, VanishedWindowsAndSelection) {
    int mainShown = 0;
    WindowHooks().ShowMainWindow = [&mainShown] { ++mainShown; };
    TWindowsListFm fm;
    add(fm, QStringLiteral("WL_A"));
    QWidget* b = add(fm, QStringLiteral("WL_B"));
    add(fm, QStringLiteral("WL_C"));
    fm.List()->setCurrentRow(1);
    EXPECT_EQ(fm.List()->WindowAt(1), b);
    // A row past the end gives null instead of failing.
    EXPECT_EQ(fm.List()->WindowAt(7), nullptr);
    fm.SelectWindow->trigger();
    EXPECT_TRUE(b->isVisible());

    delete b; // the window closed and freed itself
    // The entry outlives its window, and WindowAt then reports null for it.
    EXPECT_EQ(fm.List()->WindowAt(1), nullptr);
    fm.SelectWindow->trigger(); // nothing to show, nothing happens
    // Deleting a dead entry just removes it, leaving two.
    fm.DelWindow->trigger();
    EXPECT_EQ(fm.List()->Count(), 2);

    // The navigation actions move the current row and are enabled or disabled at the two ends;
    // Prior at row 0 stays there.
    fm.First->trigger();
    EXPECT_EQ(fm.List()->currentRow(), 0);
    EXPECT_FALSE(fm.First->isEnabled());
    EXPECT_TRUE(fm.Last->isEnabled());
    fm.Prior->trigger();
    EXPECT_EQ(fm.List()->currentRow(), 0);
    fm.Last->trigger();
    EXPECT_EQ(fm.List()->currentRow(), 1);
    EXPECT_FALSE(fm.Next->isEnabled());
    EXPECT_TRUE(fm.Prior->isEnabled());
    fm.ShowMainWindow->trigger();
    EXPECT_EQ(mainShown, 1);

    // Without forcing, a visible window is not freed and its entry stays.
    windows[2]->show();
    EXPECT_FALSE(fm.List()->RemoveWindow(0, true, false));
    EXPECT_EQ(fm.List()->Count(), 2);
    // A row past the end is refused even when forced.
    EXPECT_FALSE(fm.List()->RemoveWindow(5, true, true));
}

TEST_F(WindowListTest, DeletingAnEditorAsksAboutUnsavedChanges) {
    // For each answer: whether the save succeeds, whether the editor survives, what
    // ContinueClosing ends as, and how many saves were tried.
    struct Case { int answer; bool saveWorks; bool kept; bool continueClosing; int saves; };
    const Case cases[] = {
        {mrCancel, true, true, false, 0},
        {mrNo, true, false, true, 0},    // discarded
        {mrYes, true, false, true, 1},   // saved
        {mrYes, false, true, false, 1},  // the save failed: nothing is lost
    };
    SetLanguageLoaded(true);
    for (const Case& c : cases) {
        RecordingMessageBoxUi boxes;
        ScopedMessageBoxUi scoped{boxes};
        boxes.answers = {c.answer};
        TWindowsListFm fm;
        QPointer<FakeTextEditor> editor = new FakeTextEditor;
        editor->setObjectName(QStringLiteral("WL_EDIT_Fm"));
        editor->Name = QStringLiteral("WL_EDIT");
        editor->Modified = true;
        editor->SaveSucceeds = c.saveWorks;
        windows << editor.data();
        fm.RegisterWindow(editor);
        fm.List()->setCurrentRow(0);
        // Cancel and a failed save set ContinueClosing to false, so it is set to true before each
        // case.
        ContinueClosing() = true;
        fm.DelWindow->trigger();
        runDeferredDeletes();
        ASSERT_EQ(boxes.shown.size(), 1u);
        EXPECT_EQ(boxes.shown[0].request.text, QStringLiteral("Сохранить изменения?"));
        EXPECT_EQ(!editor.isNull(), c.kept) << c.answer;
        EXPECT_EQ(fm.List()->Count(), c.kept ? 1 : 0) << c.answer;
        EXPECT_EQ(ContinueClosing(), c.continueClosing) << c.answer;
        if (editor) {
            EXPECT_EQ(editor->Saves, c.saves);
            delete editor.data(); // the next case reuses the window's name
        }
    }
    SetLanguageLoaded(false);
    ContinueClosing() = true;
}

// A series of closings through DelWindow goes newest first until one refuses.
TEST_F(WindowListTest, CancelDuringASeriesOfClosingsKeepsOlderEntries) {
    SetLanguageLoaded(true);
    RecordingMessageBoxUi boxes;
    ScopedMessageBoxUi scoped{boxes};
    boxes.answers = {mrCancel};
    TWindowsListFm fm;
    QPointer<QWidget> oldest = add(fm, QStringLiteral("WL_OLDEST"));
    auto* editor = new FakeTextEditor;
    editor->setObjectName(QStringLiteral("WL_SERIES_Fm"));
    editor->Modified = true;
    windows << editor;
    fm.RegisterWindow(editor);
    QPointer<QWidget> newest = add(fm, QStringLiteral("WL_NEWEST"));

    ContinueClosing() = true;
    // The loop runs the way a closing series does: it always closes the newest entry while
    // ContinueClosing stays true.
    while (fm.List()->Count() > 0 && ContinueClosing()) {
        fm.List()->setCurrentRow(0);
        fm.DelWindow->trigger();
    }
    runDeferredDeletes();
    // WL_NEWEST has no changes and goes without a question; the editor then asks, and Cancel stops
    // the loop before WL_OLDEST.
    EXPECT_TRUE(newest.isNull());
    EXPECT_FALSE(windows[1].isNull());
    EXPECT_FALSE(oldest.isNull());
    EXPECT_EQ(fm.List()->Count(), 2);
    EXPECT_EQ(boxes.shown.size(), 1u);
    ContinueClosing() = true;
    SetLanguageLoaded(false);
}

// The end of a session: every question first, newest editor first, the
// saves only once all are answered; Cancel, or a save that fails, leaves
// every window and mark as it was. CloseAll then frees all, unasked.
TEST_F(WindowListTest, ClosingAllAsksEveryQuestionBeforeAnythingHappens) {
    // Answers are given in the order asked (newer editor first); then the older editor's save
    // result, whether the closing is confirmed, and how many times each editor saved.
    struct AllCase {
        std::vector<int> answers;
        bool olderSaveWorks;
        bool confirmed;
        int olderSaves, newerSaves;
    };
    const AllCase cases[] = {
        {{mrCancel}, true, false, 0, 0},
        {{mrNo, mrCancel}, true, false, 0, 0},
        {{mrYes, mrCancel}, true, false, 0, 0},
        {{mrYes, mrNo}, true, true, 0, 1},
        {{mrNo, mrYes}, true, true, 1, 0},
        {{mrYes, mrYes}, false, false, 1, 1}, // the older one's save failed
    };
    SetLanguageLoaded(true);
    for (const AllCase& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.answers));
        RecordingMessageBoxUi boxes;
        ScopedMessageBoxUi scoped{boxes};
        boxes.answers = {c.answers.begin(), c.answers.end()};
        TWindowsListFm fm;
        auto editor = [&](const QString& name) {
            QPointer<FakeTextEditor> e = new FakeTextEditor;
            e->setObjectName(name + QStringLiteral("_Fm"));
            e->Name = name;
            e->Modified = true;
            windows << e.data();
            fm.RegisterWindow(e);
            return e;
        };
        QPointer<FakeTextEditor> older = editor(QStringLiteral("WL_OLDER"));
        QPointer<QWidget> plain = add(fm, QStringLiteral("WL_PLAIN"));
        QPointer<FakeTextEditor> newer = editor(QStringLiteral("WL_NEWER"));
        older->SaveSucceeds = c.olderSaveWorks;

        // ConfirmCloseAll asks and saves but frees nothing: all three windows stay listed whatever
        // the answers.
        EXPECT_EQ(fm.ConfirmCloseAll(), c.confirmed);
        runDeferredDeletes();
        QStringList asked;
        for (const auto& shown : boxes.shown) asked << shown.request.text;
        const QStringList questions = {QStringLiteral("WL_NEWER Сохранить изменения?"),
                                       QStringLiteral("WL_OLDER Сохранить изменения?")};
        // Questions name the editor and come newest first; the plain window is never asked, and
        // asking stops at the first Cancel.
        EXPECT_EQ(asked, questions.mid(0, qsizetype(c.answers.size())));
        ASSERT_TRUE(older && plain && newer);
        EXPECT_EQ(fm.List()->Count(), 3);
        EXPECT_EQ(older->Saves, c.olderSaves);
        EXPECT_EQ(newer->Saves, c.newerSaves);
        EXPECT_EQ(newer->Modified, c.newerSaves == 0);
        // Yes followed by Cancel saves nothing, so both marks remain. When the older save fails,
        // the newer editor's save still clears its mark, but the older one keeps its own.
        EXPECT_EQ(older->Modified, !(c.olderSaves == 1 && c.olderSaveWorks));
        if (c.confirmed) {
            // Once confirmed, CloseAll frees every window without asking again.
            fm.CloseAll();
            runDeferredDeletes();
            EXPECT_EQ(fm.List()->Count(), 0);
            EXPECT_TRUE(older.isNull() && plain.isNull() && newer.isNull());
            EXPECT_EQ(boxes.shown.size(), c.answers.size()); // nothing more asked
        }
        // The editors' names are reused by the next case, so all survivors are deleted here.
        for (QWidget* w : {static_cast<QWidget*>(older.data()), plain.data(), static_cast<QWidget*>(newer.data())})
            delete w; // the next case reuses the names
    }
    SetLanguageLoaded(false);
}

TEST_F(WindowListTest, FlaggedEntriesGoWithTheList) {
    QPointer<QWidget> flagged = newWindow(QStringLiteral("WL_FLAG"));
    QPointer<QWidget> kept = newWindow(QStringLiteral("WL_KEPT"));
    windows << flagged << kept;
    {
        TWindowsListFm fm;
        // Flagged true, the window is freed when the list goes; flagged false, it is left alone.
        // Empty text falls back to the window title, and other text is shown as given.
        fm.List()->AddWindow(flagged, QString(), true, nullptr);
        fm.List()->AddWindow(kept, QStringLiteral("shown text"), false, nullptr);
        EXPECT_EQ(fm.List()->item(1)->text(), QStringLiteral("WL_FLAG caption"));
        EXPECT_EQ(fm.List()->item(0)->text(), QStringLiteral("shown text"));
    }
    runDeferredDeletes();
    EXPECT_TRUE(flagged.isNull());
    EXPECT_FALSE(kept.isNull());
    // Destroying the list clears WindowsListFm.
    EXPECT_EQ(WindowsListFm(), nullptr);
}

} // namespace
