// Opens a reference book of 100,000 rows (SQLite, 4 columns) in the grid
// picker of a grid entry control, as F2 and the first move into the grid do
// (the statement with its filter macro run, every row copied into the
// window's in-memory copy, the grid bound and its first screen painted),
// then reads the same rows with a forward-only QSqlQuery into memory, and
// prints both times and their ratio; then the second opening (the rows
// kept), a filtered refresh and a title-click sort.
//
//   bench_pickers [rows]     (offscreen unless QT_QPA_PLATFORM says otherwise)
#include "bench/figures.h"
#include "data/connection.h"
#include "data/datamd.h"
#include "data/messageboxui.h"
#include "platform/dataset/dataset.h"
#include "platform/widgets/datasetgrid.h"
#include "workbench/mxpickers.h"
#include "workbench/spronefm.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QLineEdit>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <sys/resource.h>
#include <vector>

using namespace tamsel;

namespace {

// Reads the peak resident size of this process, in kilobytes on Linux. The peak only grows, so the
// difference of two readings is how far a step raised it, and zero if the step stayed below an
// earlier peak.
long peakKb() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

// Builds the GOODS table in a SQLite file through its own named Qt connection. The caller removes
// that connection once this returns and the handle here has gone out of scope.
bool makeBook(const QString& file, int rows) {
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("bench_book"));
    db.setDatabaseName(file);
    if (!db.open())
        return false;
    QSqlQuery q(db);
    q.exec(QStringLiteral("create table GOODS (ID integer primary key, CODE varchar(12), NAME varchar(60), "
                          "PRICE numeric(12,2))"));
    // Puts all the inserts in one transaction, so the file is not synced after every row.
    db.transaction();
    q.prepare(QStringLiteral("insert into GOODS values (?, ?, ?, ?)"));
    for (int i = 1; i <= rows; ++i) {
        q.addBindValue(i);
        // Codes are i modulo 99991, padded to six digits: 5 gives A-000005, and 99991 gives
        // A-000000. Codes therefore repeat once there are more rows than that.
        q.addBindValue(QStringLiteral("A-%1").arg(i % 99991, 6, 10, QLatin1Char('0')));
        // The number counts down from rows - 1 as the ID rises, so the name order runs against the
        // ID order and the name sort below has to reorder the rows.
        q.addBindValue(QStringLiteral("Товар номер %1").arg(rows - i));
        q.addBindValue(i * 0.25);
        if (!q.exec())
            return false;
    }
    db.commit();
    db.close();
    return true;
}

} // namespace

int main(int argc, char** argv) {
    // Must be set before QApplication exists, since the platform is chosen when it is built.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    tamsel::bench::PrintFiguresWithAPoint();
    const int rows = argc > 1 ? std::atoi(argv[1]) : 100000;
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("book.db"));
    if (!makeBook(file, rows)) {
        std::fprintf(stderr, "cannot build the reference book\n");
        return 1;
    }
    QSqlDatabase::removeDatabase(QStringLiteral("bench_book"));
    std::printf("rows: %d\n", rows);

    data::UnattendedMessageBoxUi boxes;
    data::ScopedMessageBoxUi boxScope(boxes);
    data::TDataMd md;
    const int c = data::CreateConnectionFromLines(
        2, QStringLiteral("BOOK"), QStringLiteral("BOOK"),
        {QStringLiteral("DriverName=SQLite"), QStringLiteral("Database=") + file}, {QStringLiteral("MXQtDriver=QSQLITE")});
    // The check expects this connection to be index 0, the first one made in the process.
    if (c != 0 || !data::ConnectDatabase(c, QString(), QString())) {
        std::fprintf(stderr, "cannot connect: %s\n", qPrintable(data::LastConnectionError()));
        return 1;
    }

    qint64 pickerMs = 0, secondMs = 0, filterMs = 0, sortMs = 0;
    int shown = 0;
    const long beforePicker = peakKb();
    {
        QWidget window;
        auto* control = new workbench::TMxEnterOneGrid(&window);
        control->setObjectName(QStringLiteral("GOODS"));
        // #FILTER is the macro the picker fills from its filter definitions. With no filter text
        // it expands to nothing, as in the Qt statement at 320.
        control->SetSQLText(QStringLiteral("select ID, CODE, NAME, PRICE from GOODS where 1 = 1 #FILTER order by ID"));
        workbench::TSprOneFm* picker = control->Form();
        picker->FieldId = QStringLiteral("ID");
        picker->FieldName = QStringLiteral("NAME");
        picker->SetColumnDefs(QStringLiteral("Код=CODE,Наименование=NAME,Цена=PRICE"));
        picker->SetFilterDefs(QStringLiteral("\"Наименование=and NAME like '%#TEXT%'\""));
        picker->resize(700, 500);

        // F2 and the first move into the grid, up to the first screen.
        auto open = [&] {
            QElapsedTimer t;
            t.start();
            // Everything from binding the source to the painted first screen is inside the timing.
            picker->SetSource(control->SQLIndex());
            picker->LoadNewAExecute();
            picker->show();
            if (picker->RefreshImage() == 6)
                picker->RefreshAExecute();
            picker->DBGrid1->viewport()->repaint();
            // Lets the events queued by show and repaint run inside the measured time.
            QCoreApplication::processEvents();
            return t.elapsed();
        };
        pickerMs = open();
        // Gives -1 when the picker has no in-memory copy.
        shown = picker->CopyDataSet() ? picker->CopyDataSet()->recordCount() : -1;
        picker->hide();
        // The second opening keeps the rows already copied, so it measures reopening rather than
        // reloading.
        secondMs = open();

        QElapsedTimer t;
        t.start();
        picker->Edit1->setText(QStringLiteral("99"));
        picker->RefreshAExecute();
        picker->DBGrid1->viewport()->repaint();
        filterMs = t.elapsed();
        const int filtered = picker->CopyDataSet() ? picker->CopyDataSet()->recordCount() : -1;
        // Clears the filter outside any timing, so the sort works on the full set of rows.
        picker->Edit1->clear();
        picker->RefreshAExecute();

        QHeaderView* header = picker->DBGrid1->horizontalHeader();
        t.restart();
        // Emits the title click directly on section 1. If the grid follows the column definitions,
        // that is the name column.
        emit header->sectionClicked(1);
        picker->DBGrid1->viewport()->repaint();
        sortMs = t.elapsed();
        std::printf("grid picker: first screen %6lld ms (%d rows), again %lld ms, filter \"99\" %lld ms (%d rows), "
                    "sort by name %lld ms, peak +%ld kB\n",
                    pickerMs, shown, secondMs, filterMs, filtered, sortMs, peakKb() - beforePicker);
        picker->hide();
    }

    const long beforeQt = peakKb();
    QElapsedTimer t;
    t.start();
    std::vector<QVariant> cells;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("bench_direct"));
        db.setDatabaseName(file);
        db.open();
        QSqlQuery q(db);
        q.setForwardOnly(true);
        // This is the picker's statement with the macro expanded to nothing, so both paths read
        // the same rows in the same order.
        q.exec(QStringLiteral("select ID, CODE, NAME, PRICE from GOODS where 1 = 1  order by ID"));
        // Reserves space for four cells a row up front, so growing the vector does not enter the
        // timing.
        cells.reserve(size_t(rows) * 4);
        while (q.next())
            for (int i = 0; i < 4; ++i)
                cells.push_back(q.value(i));
    }
    // The time taken includes closing the connection, because the db and q handles end with the
    // block above.
    QSqlDatabase::removeDatabase(QStringLiteral("bench_direct"));
    const qint64 qtMs = t.elapsed();
    std::printf("Qt SQL read:               %6lld ms (%zu rows), peak +%ld kB\n", qtMs, cells.size() / 4,
                peakKb() - beforeQt);
    // Uses at least 1 ms for the Qt time, so a read under a millisecond does not divide by zero.
    std::printf("ratio picker/Qt SQL: %.2f\n", double(pickerMs) / double(std::max<qint64>(1, qtMs)));
    return 0;
}
