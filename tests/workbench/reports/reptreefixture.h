// Shared set-up of the report tree tests: the script host on SQLite with the
// report data module, the plug-in module over a program folder whose
// plug-in folder the test fills, the print-form bridge, the COMMONFORM tree
// procedures, and a root folder (id 900) in each template table.
#pragma once

#include "tests/script/host/hostfixture.h"

#include "data/languagesettings.h"
#include "data/localsettings.h"
#include "reports/prepdm.h"
#include "reports/repdatamd.h"
#include "support/testfiles.h"
#include "support/widgets/find.h"
#include "support/widgets/modal.h"
#include "workbench/mxdbtree.h"
#include "workbench/plugindm.h"
#include "workbench/reptreefm.h"
#include "workbench/treeeditfm.h"
#include "workbench/tree/treenodes.h"

#include <QApplication>
#include <QCheckBox>
#include <QAction>
#include <QLineEdit>
#include <QPointer>
#include <QDir>
#include <QFile>
#include <QTest>
#include <QTimer>
#include <functional>

namespace tamsel::test {

inline QString PrintFormSamplePath() {
    return QCoreApplication::applicationDirPath() + QStringLiteral("/../plugins/libtamselprintformsample.so");
}

class ReportTreeTest : public ::testing::Test, public HostFixture {
protected:
    void SetUp() override {
        ASSERT_TRUE(setUpHost(HostDb::SQLite));
        data::SetLanguageLoaded(true);
        program = dir.filePath(QStringLiteral("program"));
        ASSERT_TRUE(writeTextFile(program + "/tamselW.ini", "[Path]\nPluginPath=plugins\n"));
        ASSERT_TRUE(QDir().mkpath(program + "/plugins"));
        data::InitLocalIniName(program + "/tamsel");
        reportsMd = std::make_unique<reports::TRepDataMd>();
        plugins = std::make_unique<workbench::TPluginDm>();
        printForms = std::make_unique<reports::TPRepDm>();
        workbench::InstallReportTrees();
        for (const char* table : {"MX_REP", "MX_REPP", "MX_REPPT"})
            exec(QStringLiteral("insert into %1 (ID, IDPARENT, NAME, NAMEUP, ISFOLDER, DESCR) values (900, 0, "
                                "'Отчеты', 'ОТЧЕТЫ', 1, 'все формы')")
                     .arg(QLatin1String(table)));
    }
    void TearDown() override {
        QList<QPointer<workbench::TTreeFm>> trees;
        for (workbench::TTreeFm* w : TopLevels<workbench::TTreeFm>())
            trees << w;
        for (const QPointer<workbench::TTreeFm>& w : trees)
            delete w.data();
        delete workbench::TTreeEditFm::Shared();
        workbench::UninstallReportTrees();
        printForms.reset();
        plugins.reset();
        reportsMd.reset();
        data::ResetLocalSettings();
        tearDownHost();
        data::SetLanguageLoaded(false);
    }
    // Makes the recording print-form sample the engine package.
    void installPrintFormPackage() {
        ASSERT_TRUE(QFile::copy(PrintFormSamplePath(), program + "/plugins/libMxDornal.so")) << PrintFormSamplePath().toStdString();
    }
    // Inserts a node named name (a folder when folder) into the tree's
    // selected folder through the node dialog.
    void insertNode(workbench::TTreeFm* fm, const QString& name, bool folder) {
        EXPECT_TRUE(WhileModal([&] { fm->InsertA->trigger(); },
                               [&](QWidget* modal) {
                                   auto* dlg = qobject_cast<workbench::TTreeEditFm*>(modal);
                                   ASSERT_NE(dlg, nullptr);
                                   dlg->Edit1->setText(name);
                                   dlg->Edit2->setText(QStringLiteral("описание ") + name);
                                   dlg->CheckBox1->setChecked(folder);
                                   dlg->SaveA->trigger();
                               }));
    }

    QString program;
    std::unique_ptr<reports::TRepDataMd> reportsMd;
    std::unique_ptr<workbench::TPluginDm> plugins;
    std::unique_ptr<reports::TPRepDm> printForms;
};

} // namespace tamsel::test
