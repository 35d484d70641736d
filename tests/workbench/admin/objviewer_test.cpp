// The object viewer: the lists of what scripts made, freeing the selected
// object (only when its slot still holds it), sort and cursor kept over a
// refresh, and the delete action's state.
#include "adminfixture.h"

#include "data/sqlobject.h"
#include "platform/dataset/dataset.h"
#include "platform/widgets/datasetgrid.h"
#include "script/host/lib_sqlevent.h"
#include "script/host/lib_stringlist.h"
#include "support/testfiles.h"
#include "workbench/adminwindows.h"
#include "workbench/objviewerfm.h"
#include "workbench/plugindm.h"

#include <Qsci/qsciscintilla.h>
#include <QCoreApplication>
#include <QFile>
#include <QHeaderView>
#include <QTabWidget>

using namespace tamsel;
using workbench::TObjViewerFm;

namespace {

// Boxes recorded as usual; the box "WAIT" a script shows first runs what
// the test does while the script waits.
class WaitingUi : public data::RecordingMessageBoxUi {
public:
    // Set by a test before it runs a script, and run at most once: the first "WAIT" box takes it
    // and leaves it empty.
    std::function<void()> onWait;
    // The callback is cleared before it runs. Boxes the callback shows itself, such as the delete
    // question, come back through this method and must be recorded normally rather than start the
    // callback again.
    int showBox(const data::MessageBoxRequest& request) override {
        if (request.text == QLatin1String("WAIT") && onWait)
            std::exchange(onWait, nullptr)();
        // The WAIT box is recorded only after the callback returns, so boxes shown inside the
        // callback come before it in `shown`. This is why lastWaitBox, read inside the callback,
        // sees the viewer's own boxes.
        return RecordingMessageBoxUi::showBox(request);
    }
};

// A list's column of a field, as the grid shows it, row by row.
QStringList column(TObjViewerFm* v, int list, const char* field) {
    // Reads what the grid's model displays rather than the dataset. The result therefore follows
    // the grid's current sort.
    widgets::TDataSetModel* model = v->Grid(list)->Model();
    // The field's name is mapped to the model's column through ColumnOfField, so the caller need
    // not know where the grid places it.
    const int c = model->ColumnOfField(field);
    QStringList out;
    for (int r = 0; r < model->rowCount(); ++r)
        out << model->index(r, c).data().toString();
    return out;
}

// A row as "ID|field|field..." for the fields of the list's dataset.
QString row(TObjViewerFm* v, int list, const QString& name, const QStringList& fields) {
    dataset::TDataSet& ds = v->DataSet(list);
    if (!ds.locate("NAME", name, {}))
        return "<none>";
    QStringList parts;
    for (const QString& f : fields)
        parts << ds.fieldByName(f).asString();
    return parts.join('|');
}

// Selects the row of a name in the list's grid, as a click would.
void select(TObjViewerFm* v, int list, const QString& name) {
    // The page is switched first so that the list's grid is the one showing.
    v->PageControl1->setCurrentIndex(list);
    // The row number comes from the displayed NAME column, so it is correct under any sort.
    const int r = column(v, list, "NAME").indexOf(name);
    ASSERT_GE(r, 0) << name.toStdString();
    // Setting the current index on column 1 of that row stands in for the user's click.
    v->Grid(list)->setCurrentIndex(v->Grid(list)->Model()->index(r, 1));
}

// Runs scripts against the admin database, with waitUi handling every message box for the length
// of a test. A small ini file in the test directory gives scripts something to open.
class ObjViewer : public test::AdminTest {
protected:
    void SetUp() override {
        AdminTest::SetUp();
        // Installed after the base set-up and released before the base tear-down, in the reverse
        // order.
        waiting = std::make_unique<data::ScopedMessageBoxUi>(waitUi);
        iniFile = dir.filePath("cfg.ini");
        // One section and key, so IniCreate in a script opens an existing file. The ini list's
        // FILENAME is compared with this path.
        ASSERT_TRUE(test::writeTextFile(iniFile, "[A]\nB=1\n"));
    }
    void TearDown() override {
        waiting.reset();
        AdminTest::TearDown();
    }
    // What the scripts make: two SQL objects, a string list, a stream, a
    // text file area and an ini object.
    QString makeObjects() const {
        // A script fragment that creates one object for most lists: two SQL objects, a string
        // list, a stream, a text file area and an ini object. %1 and %2 become the text file's and
        // the ini file's paths. The names are given in mixed case, but the viewer and FindSQL know
        // them upper-cased: 'Orders' is found as "ORDERS". Only the first SQL object gets a SQL
        // text, so CUSTOMERS has none.
        return QStringLiteral("  o := CreateSQL(0, 0, 'Orders');\n"
                              "  SetSQLText(o, 'select * from MX_SCR');\n"
                              "  c := CreateSQL(0, 0, 'CUSTOMERS');\n"
                              "  s := SListCreate('Lines', False);\n"
                              "  b := StreamCreate('BUF');\n"
                              "  f := FileCreateArea('OUT', True);\n"
                              "  FileAssign(f, '%1');\n"
                              "  i := IniCreate('CFG', '%2', False, False);\n")
            .arg(dir.filePath("out.txt"), iniFile);
    }
    // An empty string when no box has been shown yet.
    QString lastWaitBox() const { return waitUi.shown.empty() ? QString() : waitUi.shown.back().request.text; }

    WaitingUi waitUi;
    std::unique_ptr<data::ScopedMessageBoxUi> waiting;
    QString iniFile;
};

// The viewer is opened from inside the script's WAIT box, so every object the script made still
// exists and the script resumes after the viewer has acted.
TEST_F(ObjViewer, ListsWhatAWaitingScriptMadeAndFreesTheSelectedObject) {
    // Captured by reference and set only inside the callback. The check after the run proves that
    // the WAIT box was reached.
    TObjViewerFm* v = nullptr;
    waitUi.onWait = [&] {
        v = workbench::ShowObjViewerWindow();
        EXPECT_EQ(v->windowTitle(), "Просмотр объектов");
        EXPECT_EQ(v->PageControl1->currentIndex(), TObjViewerFm::ConnectionList);
        // The main connection is listed with ID 0, not in a transaction, and active.
        EXPECT_EQ(row(v, TObjViewerFm::ConnectionList, "MAIN", {"ID", "DRIVERTYPE", "INTRANSACTION", "ISACTIVE"}),
                  "0|ADS|False|True");
        // The slot is read before any deletion so that later checks can compare with it.
        const int orders = data::FindSQL("ORDERS");
        EXPECT_EQ(row(v, TObjViewerFm::SQLList, "ORDERS",
                      {"ID", "CONNECTIONNAME", "ISACTIVE", "OBJTYPE", "SQLTYPE", "SQLTEXT"}),
                  QString::number(orders) + "|MAIN|False|" + data::GetSQLTypeName(data::TypeOfSQL(orders)) +
                      "|Query|select * from MX_SCR");
        EXPECT_EQ(row(v, TObjViewerFm::StrList, "LINES", {"ID"}), QString::number(host::SListFindByName("LINES")));
        EXPECT_NE(row(v, TObjViewerFm::StreamList, "BUF", {"ID"}), "<none>");
        EXPECT_EQ(row(v, TObjViewerFm::FileList, "OUT", {"FILETYPE", "FILENAME"}), "Text|" + dir.filePath("out.txt"));
        EXPECT_EQ(row(v, TObjViewerFm::IniFileList, "CFG", {"FILETYPE", "FILENAME"}), "File|" + iniFile);
        // The grid's columns and titles of the SQL list.
        EXPECT_EQ(v->Grid(TObjViewerFm::SQLList)->Model()->headerData(2, Qt::Horizontal, Qt::DisplayRole).toString(),
                  "Тип объекта");

        // The SQL text follows the selected row.
        select(v, TObjViewerFm::SQLList, "CUSTOMERS");
        // CUSTOMERS has no SQL text, so the editor is emptied when its row is selected.
        EXPECT_EQ(v->SynEditor->text(), "");
        select(v, TObjViewerFm::SQLList, "ORDERS");
        EXPECT_EQ(v->SynEditor->text(), "select * from MX_SCR");
        // The status shows the dataset's record number over the count; there are two SQL objects
        // here.
        EXPECT_EQ(v->StatusText(), QStringLiteral("%1 / 2").arg(v->DataSet(TObjViewerFm::SQLList).recNo()));

        // Delete asks first; No keeps the object.
        waitUi.answers = {data::mrNo};
        v->DelA->trigger();
        EXPECT_EQ(lastWaitBox(), "Удалить объект?");
        EXPECT_EQ(data::FindSQL("ORDERS"), orders);
        // Yes frees ORDERS and reads the list again, so only CUSTOMERS is left and the status
        // becomes "1 / 1".
        waitUi.answers = {data::mrYes};
        v->DelA->trigger();
        EXPECT_EQ(column(v, TObjViewerFm::SQLList, "NAME"), QStringList{"CUSTOMERS"});
        EXPECT_EQ(v->StatusText(), "1 / 1");
    };
    // After WAIT the script logs FindSQL for both names. ORDERS gives -1 because the viewer freed
    // it while the script waited.
    run("uses SQLDATASET, STRINGLIST, STREAMWORK, FILEWORK, INIFILES, DIALOGS, LOG;\n"
        "var o, c, s, b, f, i: integer;\nbegin\n" + makeObjects() +
        "  ShowOk('WAIT');\n"
        "  WriteLog(IntToStr(FindSQL('ORDERS')) + ' ' + IntToStr(FindSQL('CUSTOMERS')));\nend.");
    ASSERT_NE(v, nullptr);
    // The script no longer finds what the viewer freed.
    EXPECT_EQ(output(), QStringList{"-1 " + QString::number(data::FindSQL("CUSTOMERS"))});
}

// The viewer's row can outlive its object. Freeing must compare the slot's current object with the
// row, not only its number.
TEST_F(ObjViewer, AStaleRowFreesNothingAndTheListIsReadAgain) {
    run("uses SQLDATASET, STRINGLIST, STREAMWORK, FILEWORK, INIFILES;\nvar o, c, s, b, f, i: integer;\nbegin\n" +
        makeObjects() + "end.");
    TObjViewerFm* v = workbench::ShowObjViewerWindow();
    select(v, TObjViewerFm::SQLList, "ORDERS");
    // The slot that the selected row names.
    const int slot = data::FindSQL("ORDERS");
    // A script frees the object; another one takes its slot.
    ASSERT_TRUE(data::FreeSQL(slot));
    // The new object reuses the freed slot. The row's ID is therefore valid, but it now names
    // another object.
    ASSERT_EQ(data::CreateSQL(0, 0, "OTHER", false), slot);
    waitUi.answers = {data::mrYes};
    v->DelA->trigger();
    // The stale row is refused with a box; OTHER survives in its slot.
    EXPECT_EQ(lastWaitBox(), "Не удалось удалить объект.");
    EXPECT_EQ(data::FindSQL("OTHER"), slot);
    // After the refusal the list is read again: OTHER shows in the slot and ORDERS is gone.
    EXPECT_EQ(row(v, TObjViewerFm::SQLList, "OTHER", {"ID"}), QString::number(slot));
    EXPECT_EQ(row(v, TObjViewerFm::SQLList, "ORDERS", {"ID"}), "<none>");

    // Freed and not replaced: refused alike.
    select(v, TObjViewerFm::StrList, "LINES");
    // LINES is the only string list, so after this refusal the re-read list is empty.
    ASSERT_TRUE(host::SListFree(host::SListFindByName("LINES")));
    waitUi.answers = {data::mrYes};
    v->DelA->trigger();
    EXPECT_EQ(lastWaitBox(), "Не удалось удалить объект.");
    EXPECT_EQ(column(v, TObjViewerFm::StrList, "NAME"), QStringList());

    // Every other list frees its own kind of object.
    for (const auto& [list, name] : {std::pair{int(TObjViewerFm::StreamList), "BUF"},
                                     std::pair{int(TObjViewerFm::FileList), "OUT"},
                                     std::pair{int(TObjViewerFm::IniFileList), "CFG"}}) {
        // Each of these lists has exactly one row made by makeObjects.
        select(v, list, name);
        waitUi.answers = {data::mrYes};
        v->DelA->trigger();
        EXPECT_EQ(column(v, list, "NAME"), QStringList()) << name;
        // The refresh shows the object is gone from the host too, not only from the grid.
        v->RefreshA->trigger();
        EXPECT_EQ(column(v, list, "NAME"), QStringList()) << name;
    }
    // The last box is a question, so none of the three deletions ended with a failure box.
    EXPECT_EQ(lastWaitBox(), "Удалить объект?");
}

TEST_F(ObjViewer, RefreshKeepsTheSortAndTheCursorAndDeleteNeedsARow) {
    run("uses STRINGLIST;\nbegin\n  SListCreate('ALPHA', False);\n  SListCreate('DELTA', False);\n"
        "  SListCreate('CHARLIE', False);\n  SListCreate('BRAVO', False);\nend.");
    TObjViewerFm* v = workbench::ShowObjViewerWindow();
    v->PageControl1->setCurrentIndex(TObjViewerFm::StrList);
    widgets::TDataSetGrid* grid = v->Grid(TObjViewerFm::StrList);
    // Title clicks: by name, then by name descending.
    emit grid->titleClicked(1);
    emit grid->titleClicked(1);
    EXPECT_EQ(column(v, TObjViewerFm::StrList, "NAME"), (QStringList{"DELTA", "CHARLIE", "BRAVO", "ALPHA"}));
    select(v, TObjViewerFm::StrList, "BRAVO");

    // Made outside the viewer; it appears only after the refresh.
    host::SListCreate("ECHO", false);
    v->RefreshA->trigger();
    // ECHO sorts first in descending order, so BRAVO moves from row 2 to row 3.
    EXPECT_EQ(column(v, TObjViewerFm::StrList, "NAME"), (QStringList{"ECHO", "DELTA", "CHARLIE", "BRAVO", "ALPHA"}));
    EXPECT_EQ(v->DataSet(TObjViewerFm::StrList).fieldByName("NAME").asString(), "BRAVO");
    // The cursor follows BRAVO rather than its old row number: grid row 3 (0-based), record 4 of 5
    // in the status.
    EXPECT_EQ(grid->currentIndex().row(), 3);
    EXPECT_EQ(v->StatusText(), "4 / 5");

    // Type-ahead finds a name by its beginning.
    grid->setFocus();
    // Type-ahead ignores case: "ch" reaches CHARLIE.
    QTest::keyClicks(grid, "ch");
    EXPECT_EQ(v->DataSet(TObjViewerFm::StrList).fieldByName("NAME").asString(), "CHARLIE");

    // The ini list is empty: Delete is off there and asks nothing.
    v->PageControl1->setCurrentIndex(TObjViewerFm::IniFileList);
    // No ini object exists in this test, so the list is empty and UpdateActions switches Delete
    // off.
    v->UpdateActions();
    EXPECT_FALSE(v->DelA->isEnabled());
    waitUi.shown.clear();
    // Called directly, around the disabled action: the handler itself needs a row and asks nothing
    // without one.
    v->DelAExecute();
    EXPECT_TRUE(waitUi.shown.empty());
    v->PageControl1->setCurrentIndex(TObjViewerFm::StrList);
    // No UpdateActions call here, so changing the page alone updates Delete's state.
    EXPECT_TRUE(v->DelA->isEnabled());
}

TEST_F(ObjViewer, PluginPackagesAreUnloadedByNameAndTheirObjectsFreedFirst) {
    const QString root = dir.filePath("program");
    // PluginPath is relative. The local ini name set below makes the program root the base it is
    // resolved against.
    ASSERT_TRUE(test::writeTextFile(root + "/tamselW.ini", "[Path]\nPluginPath=plugins\n"));
    ASSERT_TRUE(QDir().mkpath(root + "/plugins"));
    ASSERT_TRUE(QFile::copy(QCoreApplication::applicationDirPath() + "/../plugins/libtamselsample.so",
                            root + "/plugins/libtamselsample.so"));
    // Points the local settings at the ini written above; it is reset at the end of the test.
    data::InitLocalIniName(root + "/tamsel");
    {
        // Kept within the block so the viewer is deleted before the plug-in module, and both are
        // gone before the settings reset.
        workbench::TPluginDm plugins;
        // Two objects of one of the package's classes keep the package in use.
        run("uses PLUGIN;\nbegin\n  PlugLoadPack('tamselsample');\n  PlugObjCreate('First', 'COUNTER');\n"
            "  PlugObjCreate('Second', 'COUNTER');\nend.");
        TObjViewerFm* v = workbench::ShowObjViewerWindow();
        EXPECT_EQ(column(v, TObjViewerFm::PlugList, "NAME"), QStringList{"tamselsample"});
        EXPECT_EQ(row(v, TObjViewerFm::ObjPlugList, "SECOND", {"CLASSNAME"}), "COUNTER");

        // Objects of its classes keep a package loaded: the box names why.
        select(v, TObjViewerFm::PlugList, "tamselsample");
        waitUi.answers = {data::mrYes};
        v->DelA->trigger();
        // The refusal names a reason after the colon, and the package stays listed.
        EXPECT_TRUE(lastWaitBox().startsWith("Не удалось удалить объект: ")) << lastWaitBox().toStdString();
        EXPECT_EQ(column(v, TObjViewerFm::PlugList, "NAME"), QStringList{"tamselsample"});

        // Type-ahead in the plug-in object list, then the objects go.
        v->PageControl1->setCurrentIndex(TObjViewerFm::ObjPlugList);
        // A current row is set first so the grid has a cursor for type-ahead to move.
        v->Grid(TObjViewerFm::ObjPlugList)->setCurrentIndex(v->Grid(TObjViewerFm::ObjPlugList)->Model()->index(0, 1));
        QTest::keyClicks(v->Grid(TObjViewerFm::ObjPlugList), "se");
        EXPECT_EQ(v->DataSet(TObjViewerFm::ObjPlugList).fieldByName("NAME").asString(), "SECOND");
        for (const char* name : {"SECOND", "FIRST"}) {
            select(v, TObjViewerFm::ObjPlugList, name);
            waitUi.answers = {data::mrYes};
            v->DelA->trigger();
        }
        // After both objects are freed, the plug-in module no longer finds FIRST.
        EXPECT_EQ(plugins.FindPluginObject("FIRST"), -1);

        // A package unloaded meanwhile by a script: its row is stale.
        select(v, TObjViewerFm::PlugList, "tamselsample");
        // Unloading and loading again gives the package a new identity while the selected row
        // still shows the old one.
        run("uses PLUGIN;\nbegin\n  PlugUnLoadPackByName('tamselsample');\n  PlugLoadPack('tamselsample');\nend.");
        // The upper-case name still unloads the package, so unloading by name ignores case.
        run("uses PLUGIN;\nbegin\n  PlugUnLoadPackByName('TAMSELSAMPLE');\nend.");
        waitUi.answers = {data::mrYes};
        v->DelA->trigger();
        // The stale row is refused and the re-read list is empty.
        EXPECT_EQ(lastWaitBox(), "Не удалось удалить объект.");
        EXPECT_EQ(column(v, TObjViewerFm::PlugList, "NAME"), QStringList());

        run("uses PLUGIN;\nbegin\n  PlugLoadPack('tamselsample');\nend.");
        v->RefreshA->trigger();
        select(v, TObjViewerFm::PlugList, "tamselsample");
        waitUi.answers = {data::mrYes};
        v->DelA->trigger();
        // With no objects left, deleting the package's row unloads it.
        EXPECT_EQ(plugins.PackageCount(), 0);
        EXPECT_EQ(column(v, TObjViewerFm::PlugList, "NAME"), QStringList());
        // The window is freed while the plug-in module still exists.
        delete v;
    }
    // Otherwise the local ini of this test would stay in effect for later tests.
    data::ResetLocalSettings();
}

// Listeners need the Oracle layer's notifications, which PostgreSQL gives.
class ObjViewerListeners : public ::testing::Test, public test::HostFixture {
protected:
    // Event listeners rely on database notifications, so this fixture runs on PostgreSQL instead
    // of the admin database.
    void SetUp() override {
        ASSERT_TRUE(setUpHost(test::HostDb::PostgreSQL));
        data::SetLanguageLoaded(true);
    }
    void TearDown() override {
        // The viewer is deleted before the host it lists is torn down.
        delete viewer;
        data::SetLanguageLoaded(false);
        tearDownHost();
    }
    // Owned by the fixture so that tear-down frees it even when a check fails.
    TObjViewerFm* viewer = nullptr;
};

// The listener rows reuse the file columns: FILENAME shows whether the listener runs, FILETYPE its
// channels.
TEST_F(ObjViewerListeners, ShowTheListenersStateAndChannelsAndFreeThem) {
    storeScript("HANDLERS", "begin\nend.");
    run("uses SQLEVENT;\nvar a, b: integer;\nbegin\n"
        "  a := SQLEventCreate(0, 'FIRST');\n  SQLEventSetProp(a, 'RUNPROGRAM', False);\n"
        "  SQLEventSetProp(a, 'SCRIPTNAME', 'HANDLERS');\n  SQLEventSetProp(a, 'OBJECTNAMES', 'ALERT1,ALERT2');\n"
        "  SQLEventDoMethod(a, 'START');\n"
        "  b := SQLEventCreate(0, 'SECOND');\n  SQLEventSetProp(b, 'OBJECTNAMES', 'OTHER');\nend.");
    viewer = new TObjViewerFm;
    // FIRST was started, so it shows "Да" and its two channels.
    EXPECT_EQ(row(viewer, TObjViewerFm::SQLEventList, "FIRST", {"FILENAME", "FILETYPE"}), "Да|ALERT1,ALERT2");
    // SECOND was never started, so it shows "Нет".
    EXPECT_EQ(row(viewer, TObjViewerFm::SQLEventList, "SECOND", {"FILENAME", "FILETYPE"}), "Нет|OTHER");
    select(viewer, TObjViewerFm::SQLEventList, "FIRST");
    // Here the fixture's own recording box UI answers the question.
    ui.answers = {data::mrYes};
    viewer->DelA->trigger();
    EXPECT_EQ(boxTexts(), QStringList{"Удалить объект?"});
    // Yes frees the listener in the host, so SQLEventFind no longer returns it.
    EXPECT_EQ(host::SQLEventFind("FIRST"), -1);
    EXPECT_EQ(column(viewer, TObjViewerFm::SQLEventList, "NAME"), QStringList{"SECOND"});
}

} // namespace
