// Shared pieces of the window tests: a stored-text editor stand-in and a
// fixture that resets the process-wide window hooks.
#pragma once

#include "data/toolbarutils.h"
#include "data/windowlist.h"

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>
#include <gtest/gtest.h>

namespace tamsel::test {

// Lets deferred deletions run, as the event loop would.
inline void runDeferredDeletes() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Records what the window code does with it, for tests to read back. Setters and SetUp only store
// their arguments, and SetUp keeps the column, kind and table but ignores its other two strings.
// LoadFromDB and Save count every call in Loads and Saves and obey LoadSucceeds and SaveSucceeds.
class FakeTextEditor : public QWidget, public data::TTextEditorWindow {
public:
    QWidget* EditorWidget() override { return this; }
    void SetUp(const QString& textColumn, int textKind, const QString&, const QString& table,
               const QString&) override {
        Column = textColumn;
        Kind = textKind;
        Table = table;
    }
    void SetScriptName(const QString& name) override { Name = name; }
    void SetRecordId(int id) override { Id = id; }
    void SetDescr(const QString& descr) override { Descr = descr; }
    void SetWindowListKind(int) override {}
    bool LoadFromDB() override { ++Loads; return LoadSucceeds; }
    QString ScriptName() const override { return Name; }
    int TextKind() const override { return Kind; }
    bool IsModified() const override { return Modified; }
    // Modified is cleared only when the save succeeds, so a failing save leaves the editor
    // modified while Saves still counts the attempt.
    void Save() override { ++Saves; if (SaveSucceeds) Modified = false; }

    QString Name, Column, Table, Descr;
    int Kind = 0, Id = 0, Loads = 0, Saves = 0;
    bool Modified = false, LoadSucceeds = true, SaveSucceeds = true;
};

class WindowHooksFixture : public ::testing::Test {
protected:
    // Assigns a default-constructed value to the process-wide hooks before each test, so hooks
    // installed by an earlier test cannot act on this one.
    void SetUp() override { data::WindowHooks() = {}; }
    void TearDown() override {
        data::WindowHooks() = {};
        // Runs after the hooks are cleared, so widgets queued with deleteLater are gone before the
        // next test starts.
        runDeferredDeletes();
    }
};

} // namespace tamsel::test
