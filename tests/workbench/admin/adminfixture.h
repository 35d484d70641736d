// Shared set-up of the administration window tests: the script host on a
// fresh SQLite database with the program tables (connection 0), recording
// message boxes, the program's own boxes, and helpers to drive modal
// dialogs and read the database.
#pragma once

#include "data/languagesettings.h"
#include "data/messagebox.h"
#include "workbench/treeeditfm.h"
#include "workbench/treeselectfm.h"
#include "tests/script/host/hostfixture.h"
#include "support/widgets/modal.h"

#include <QApplication>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <functional>

namespace tamsel::test {

class AdminTest : public HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        data::SetLanguageLoaded(true); // the program's own boxes, answered by the test
    }
    void TearDown() override {
        // The administration windows and text editors the test opened (their
        // dialogs go with them), before the data module goes.
        static const QStringList names = {"UserGroupFm", "MenuTreeFm", "MxVarTreeFm", "MxIniTreeFm", "ObjViewerFm"};
        QList<QPointer<QWidget>> windows;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (!w->parentWidget() && (names.contains(w->objectName()) || w->objectName().contains("_Fm")))
                windows << w;
        for (const QPointer<QWidget>& w : windows)
            delete w.data();
        workbench::TMenuCheckFm::FreeInstance();
        delete workbench::TTreeEditFm::Shared();
        data::SetLanguageLoaded(false);
        HostTest::TearDown();
    }

    QString text(const QString& sql) { return value(sql).toString(); }
    QString lastBox() const { return ui.shown.empty() ? QString() : ui.shown.back().request.text; }
};

} // namespace tamsel::test
