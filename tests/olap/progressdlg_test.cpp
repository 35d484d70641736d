// The cube build's progress dialog: a build runs inside it, shows its
// progress, and Cancel stops it.
#include "olap/engine/cubeerrors.h"
#include "olap/engine/hiercube.h"
#include "olap/hprogressdlg.h"
#include "support/widgets/find.h"

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

using namespace tamsel;
using namespace tamsel::olap;

namespace {

// K cycles 0 to 9, giving ten row members. X equals the row index, so every row is distinct.
std::unique_ptr<dataset::TDataSet> Rows(int n) {
    auto ds = std::make_unique<dataset::TDataSet>();
    ds->fieldDefs().add("K", dataset::ftInteger);
    ds->fieldDefs().add("X", dataset::ftFloat);
    ds->beginLoad();
    for (int i = 0; i < n; ++i) {
        QVariant* cells = ds->appendLoadRow();
        cells[0] = i % 10;
        cells[1] = double(i);
    }
    ds->endLoad();
    return ds;
}

// The data set must be set and the map rebuilt before fields can be placed by name.
void Classify(THierCube& cube, dataset::TDataSet& ds) {
    cube.SetDataSet(&ds);
    cube.UpdateDimensionMap();
    cube.UseFieldAsDimension("K", dgRow);
    cube.UseFieldAsSummary("X");
}

// The dialog of the running build, found among the top-level widgets.
THProgressDlg* RunningDialog() {
    // Only a visible dialog counts, so a hidden one left from an earlier build is ignored.
    for (THProgressDlg* d : tamsel::test::TopLevels<THProgressDlg>())
        if (d->isVisible())
            return d;
    return nullptr;
}

// Installs the dialogs for the test's lifetime and removes them again even when an assertion ends
// the test early.
struct Dialogs {
    Dialogs() { InstallCubeDialogs(); }
    ~Dialogs() { RemoveCubeDialogs(); }
};

}  // namespace

TEST(CubeProgressDialog, ABuildRunsInsideTheDialogWhichShowsItsProgress) {
    Dialogs dialogs;
    auto ds = Rows(30000);
    THierCube cube;
    Classify(cube, *ds);
    int seenMax = 0, seenValue = 0;
    QString title;
    // Looks at the dialog while the build pumps events.
    QTimer probe;
    // A zero-interval timer fires whenever the build pumps events, so it sees the dialog while the
    // build is under way.
    QObject::connect(&probe, &QTimer::timeout, [&] {
        if (THProgressDlg* d = RunningDialog()) {
            seenMax = std::max(seenMax, d->ProgressBar->maximum());
            seenValue = std::max(seenValue, d->ProgressBar->value());
            title = d->windowTitle();
            EXPECT_TRUE(d->ProgressBar->isVisible());
            EXPECT_FALSE(d->ProgressText->isVisible());
            EXPECT_EQ(d->CancelButton->text(), QStringLiteral("Отмена"));
        }
    });
    probe.start(0);
    cube.SetActive(true);
    probe.stop();
    EXPECT_TRUE(cube.Active());
    EXPECT_EQ(cube.FactTable()->Count(), 30000);
    // With the record count known, the bar's maximum is the row count.
    EXPECT_EQ(seenMax, 30000);
    EXPECT_GT(seenValue, 1);
    EXPECT_EQ(title, QStringLiteral("Чтение таблицы фактов"));
    EXPECT_EQ(RunningDialog(), nullptr);
    EXPECT_EQ(cube.Cache.ProgressDialog, nullptr);
}

TEST(CubeProgressDialog, CancelStopsTheBuildAndTextModeCountsRows) {
    Dialogs dialogs;
    auto ds = Rows(50000);
    THierCube cube;
    Classify(cube, *ds);
    // Without a record count the dialog shows the rows read as text instead of the bar. The
    // clicker waits until that text appears before pressing Cancel.
    cube.UseRecordCount = false;
    QString shown;
    QTimer clicker;
    QObject::connect(&clicker, &QTimer::timeout, [&] {
        THProgressDlg* d = RunningDialog();
        if (d && !d->ProgressText->text().isEmpty()) {
            shown = d->ProgressText->text();
            d->CancelButton->click();
        }
    });
    clicker.start(0);
    try {
        cube.SetActive(true);
        FAIL() << "the build was not cancelled";
    } catch (const ECacheError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Обработка прервана пользователем"));
    }
    clicker.stop();
    EXPECT_FALSE(cube.Active());
    EXPECT_TRUE(shown.startsWith(QStringLiteral("Прочитано строк: "))) << shown.toStdString();
    EXPECT_EQ(RunningDialog(), nullptr);
}

TEST(CubeProgressDialog, AFailingBuildClosesTheDialogAndRaisesItsMessage) {
    Dialogs dialogs;
    auto ds = Rows(10);
    THierCube cube;
    Classify(cube, *ds);
    // Pointing K's entry at a field the data set lacks makes the build fail, and the message names
    // that field.
    cube.DimensionMap.FindByFieldName("K")->BaseFieldName = "MISSING";
    try {
        cube.SetActive(true);
        FAIL();
    } catch (const ECacheError& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("MISSING"))) << e.message().toStdString();
    }
    EXPECT_EQ(RunningDialog(), nullptr);
}

TEST(CubeProgressDialog, ADataSetFreedWhileTheBuildProcessesEventsStopsTheBuild) {
    Dialogs dialogs;
    auto ds = Rows(20000);
    THierCube cube;
    Classify(cube, *ds);
    // Frees the data set from inside the build's own event processing. The build must notice, stop
    // with the cube's message, and drop its data set.
    QTimer::singleShot(0, [&] { ds.reset(); });
    try {
        cube.SetActive(true);
        FAIL();
    } catch (const ECacheError& e) {
        EXPECT_EQ(e.message(), CubeMessage(18));
    }
    EXPECT_FALSE(cube.Active());
    EXPECT_EQ(cube.DataSet(), nullptr);
}
