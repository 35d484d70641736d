// reportshots OUTDIR
//
// Plays an administrator's round on a scratch SQLite database and saves a
// picture of each window on the way: the template tree opened by the
// script procedure ReportShowTree (report-tree.png), the node dialog adding
// a template (report-tree-insert.png), the question before the designer
// opens (report-design-question.png), the designer with a script table over
// the script's SQL object ORDERS and a master-data band printing its rows
// (report-designer.png), the template's XML (report-designer-xml.png), and,
// after saving, closing and opening it again, the designer's preview with
// the data (report-designer-preview.png). Questions are answered Yes. On the
// way, a dbExpress query on the connection SHOP gets its parameter from a
// report variable in the parameter editor (report-dataset-params.png). Last,
// the pages of a report whose stretched memo goes on over a page break are
// drawn side by side (report-stretch.png).
#include "data/connection.h"
#include "data/datamd.h"
#include "data/ids.h"
#include "data/languagesettings.h"
#include "data/messagefm.h"
#include "data/schema.h"
#include "platform/report/repdataset.h"
#include "platform/report/reprender.h"
#include "platform/report/reptemplate.h"
#include "platform/reportdesign/repdataseteditors.h"
#include "platform/reportdesign/repdesigner.h"
#include "platform/reportdesign/reppropgrid.h"
#include "reports/prepdm.h"
#include "reports/repdatamd.h"
#include "script/host/scriptdm.h"
#include "workbench/mxdbtree.h"
#include "workbench/reptreefm.h"
#include "workbench/treeeditfm.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QRadioButton>
#include <QPushButton>
#include <QScreen>
#include <QSqlQuery>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>

#include <functional>

using namespace tamsel;

namespace {

// Set from the single argument before any window is shown; shot and stretchPicture write under it.
QString outDir;
// Each call to fail adds one; main returns 1 when it is not zero.
int failures = 0;
int designerRuns = 0;

// Returns void, so the lambdas below can end with return fail(...).
void fail(const QString& what) {
    QTextStream(stderr) << "reportshots: " << what << "\n";
    ++failures;
}

// The window as the screen shows it, frame included.
void shot(QWidget* w, const QString& name) {
    // Lets pending paints land before the screen area under the frame is grabbed.
    QCoreApplication::processEvents();
    const QRect frame = w->frameGeometry();
    const QPixmap pm = w->screen()->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height());
    if (!pm.save(outDir + QLatin1Char('/') + name, "PNG"))
        fail(QStringLiteral("cannot write ") + name);
    else
        QTextStream(stdout) << "wrote " << outDir << '/' << name << "\n";
}

// Runs act on the modal window once it is up and painted.
void whenModal(int ms, const std::function<void(QWidget*)>& act) {
    // Looks for the modal window only when the timer fires. Every caller therefore schedules it
    // before the call that opens the window, because that call blocks in the window's own loop
    // until it closes.
    QTimer::singleShot(ms, [act] {
        if (QWidget* modal = QApplication::activeModalWidget())
            act(modal);
        else
            fail(QStringLiteral("no modal window"));
    });
}

// Answers the program's question box with its first button (Yes), after
// taking its picture when a name is given.
void answerYes(int ms, const QString& picture = QString()) {
    // Fails without clicking anything when the modal window is not a TMessageFm.
    whenModal(ms, [picture](QWidget* modal) {
        auto* box = qobject_cast<data::TMessageFm*>(modal);
        if (!box)
            return fail(QStringLiteral("no question box"));
        if (!picture.isEmpty())
            shot(box, picture);
        box->Button1->click();
    });
}

// Walks every item of the tree depth first and returns the first one whose column 0 equals name,
// or nullptr. The cast assumes every item is a TMxTreeNode.
workbench::TMxTreeNode* node(workbench::TMxDBTree* tree, const QString& name) {
    for (QTreeWidgetItemIterator it(tree->TreeView); *it; ++it)
        if ((*it)->text(0) == name)
            return static_cast<workbench::TMxTreeNode*>(*it);
    return nullptr;
}

// Inserts a memo at (left, 2) inside band and then sets its properties through the inspector,
// which relies on the new view being the inspector's current subject.
report::TRepMemoView* memo(report::TRepDesignerFm* fm, report::TRepBand* band, double left, double width,
                           const QString& text, bool bold = false) {
    auto* m = static_cast<report::TRepMemoView*>(
        fm->Canvas->InsertView(band, report::TRepViewKind::Memo, QPointF(left, 2)));
    fm->Inspector->SetValue(QStringLiteral("Width"), QString::number(width));
    fm->Inspector->SetValue(QStringLiteral("Text"), text);
    fm->Inspector->SetValue(QStringLiteral("FrameSides"), QStringLiteral("all"));
    if (bold)
        fm->Inspector->SetValue(QStringLiteral("FontBold"), QStringLiteral("True"));
    return m;
}

// The template the round designs: a script table over ORDERS, a title, a
// header and a master-data band on the table.
void designTemplate(report::TRepDesignerFm* fm) {
    // Each insert action leaves the new object or band as the selection, which the following
    // SetValue or Selection().Band call reads. Page tab 0 is chosen before the bands go in so that
    // they land on that page.
    fm->findChild<QAction*>(QStringLiteral("InsertTfrMXScriptTableA"))->trigger();
    fm->Inspector->SetValue(QStringLiteral("ScriptSQLName"), QStringLiteral("ORDERS"));
    fm->PageTabs->setCurrentIndex(0);
    fm->findChild<QAction*>(QStringLiteral("InsertReportTitleA"))->trigger();
    report::TRepBand* title = fm->Canvas->Selection().Band;
    memo(fm, title, 0, 400, QStringLiteral("Заказы на [DATE]"), true);
    fm->findChild<QAction*>(QStringLiteral("InsertMasterHeaderA"))->trigger();
    report::TRepBand* header = fm->Canvas->Selection().Band;
    memo(fm, header, 0, 40, QStringLiteral("№"), true);
    memo(fm, header, 40, 260, QStringLiteral("Товар"), true);
    memo(fm, header, 300, 80, QStringLiteral("Кол-во"), true);
    fm->findChild<QAction*>(QStringLiteral("InsertMasterDataA"))->trigger();
    report::TRepBand* data = fm->Canvas->Selection().Band;
    // DataSet is set while the master-data band is still selected, before its memos take the
    // selection. NAME and QTY in the memos are columns of the script's query over T_ORD.
    fm->Inspector->SetValue(QStringLiteral("DataSet"), QStringLiteral("DialogForm._MxScriptTable1"));
    memo(fm, data, 0, 40, QStringLiteral("[LINE#]"));
    memo(fm, data, 40, 260, QStringLiteral("[NAME]"));
    memo(fm, data, 300, 80, QStringLiteral("[QTY]"));
}

// A dbExpress query on SHOP whose parameter MINID is given the report
// variable MINID in the parameter editor; the picture shows the editor over
// the designer.
void paramsEditorPicture(report::TRepDesignerFm* fm) {
    // The query's SQL is set directly as a property, and :MINID in it becomes the parameter the
    // editor shows.
    fm->findChild<QAction*>(QStringLiteral("InsertTfrMXDBXQueryA"))->trigger();
    fm->Inspector->SetValue(QStringLiteral("Database"), QStringLiteral("SHOP"));
    // The SQL as its editor would leave it.
    if (report::TRepNonVisualObject* query = fm->Canvas->Selection().Object)
        query->SetProp(QStringLiteral("SQL"),
                       QStringLiteral("select ID, NAME, CITY from CUST\nwhere ID >= :MINID\norder by NAME"));
    // Scheduled before Inspector->Edit opens the parameter editor, which blocks until accept
    // closes it. The value [MINID] refers to the report variable main sets to 1.
    whenModal(600, [fm](QWidget* modal) {
        auto* params = qobject_cast<report::TRepParamsEditorFm*>(modal);
        if (!params)
            return fail(QStringLiteral("no parameter editor"));
        params->TypeCombo->setCurrentIndex(5); // Integer
        params->ValueRb->setChecked(true);
        params->ValueEdit->setText(QStringLiteral("[MINID]"));
        // The shot is of the designer's frame area, so the editor lying over it is in the picture.
        QTimer::singleShot(400, [fm, params] {
            shot(fm, QStringLiteral("report-dataset-params.png"));
            params->accept();
        });
    });
    fm->Inspector->Edit(QStringLiteral("Params"));
}

// Rows with notes, one of them long enough to go on to the next page.
class TNotes : public report::TRepDataSet {
public:
    // Builds 22 rows. Only row 17 gets the two long sentences repeated five times and trimmed at
    // the end; every other row has a short note, so only that one memo stretches far.
    TNotes() {
        const QString words = QStringLiteral(
            "Доставка до подъезда в рабочие дни с 9 до 18 часов, подъём на этаж по договорённости. "
            "Перед доставкой позвонить за час; при отсутствии получателя оставить у соседей не разрешается. ");
        for (int i = 1; i <= 22; ++i)
            rows_.push_back({QStringLiteral("Позиция %1").arg(i),
                             i == 17 ? words.repeated(5).trimmed() : QStringLiteral("по договорённости")});
    }
    // First, Next and Eof form a forward cursor over rows_; Eof holds once pos_ reaches the row
    // count.
    void First() override { pos_ = 0; }
    void Next() override { ++pos_; }
    bool Eof() const override { return pos_ >= rows_.size(); }
    QStringList FieldNames() const override { return {QStringLiteral("NAME"), QStringLiteral("NOTE")}; }
    // Any field name other than NAME, compared without case, returns the note.
    QVariant FieldValue(const QString& name) const override {
        return name.compare(QLatin1String("NAME"), Qt::CaseInsensitive) == 0 ? rows_[pos_].first : rows_[pos_].second;
    }

private:
    // Each pair holds the NAME value first and the NOTE value second.
    std::vector<std::pair<QString, QString>> rows_;
    size_t pos_ = 0;
};

// Pages 1 and 2 of a report whose stretched note goes on over the page
// break, with the repeated header above its rest.
void stretchPicture() {
    // Registered as SHOTS.NOTES, the name the Rows band's dataset attribute uses; notes lives only
    // while this function runs.
    TNotes notes;
    report::RepGlobalDataSets::Register(QStringLiteral("SHOTS"), QStringLiteral("NOTES"), &notes);
    // Placeholders: %1 name, %2 left, %3 width, %4 extra memo attributes, %5 extra font
    // attributes, %6 text. For example, .arg("H1").arg(0).arg(110).arg("", " bold=\"true\"",
    // "Товар") gives memo H1 at left 0, 110 wide, with a bold font and the text Товар.
    const QString memo = QStringLiteral("<memo name=\"%1\" left=\"%2\" width=\"%3\" height=\"20\"%4>"
                                        "<font family=\"DejaVu Sans\" size=\"9\"%5/><frame sides=\"left top right bottom\"/>"
                                        "<text>%6</text></memo>");
    // An A6 page 397 by 559 with a page footer, a master header that repeats, and a data band over
    // SHOTS.NOTES. Its four memo slots are filled in order with H1, H2, Name and Note, and only
    // Note gets stretch="true".
    const QString xml =
        QStringLiteral("<tamsel-report version=\"2\" title=\"Примечания\"><page name=\"P\" paper=\"A6\" "
                       "paper-width=\"397\" paper-height=\"559\">"
                       "<band name=\"Foot\" type=\"page-footer\" top=\"200\" height=\"20\"><memo name=\"F\" "
                       "width=\"320\" height=\"18\" halign=\"right\"><font family=\"DejaVu Sans\" size=\"8\"/><text>"
                       "Страница [PAGE#] из [TOTALPAGES]</text></memo></band>"
                       "<band name=\"Head\" type=\"master-header\" top=\"0\" height=\"20\" repeat-header=\"true\">%1%2</band>"
                       "<band name=\"Rows\" type=\"master-data\" top=\"30\" height=\"20\" dataset=\"SHOTS.NOTES\">%3%4</band>"
                       "</page></tamsel-report>")
            .arg(memo.arg(QStringLiteral("H1")).arg(0).arg(110).arg(QString(), QStringLiteral(" bold=\"true\""),
                                                                 QStringLiteral("Товар")),
                 memo.arg(QStringLiteral("H2")).arg(110).arg(210).arg(QString(), QStringLiteral(" bold=\"true\""),
                                                                    QStringLiteral("Примечание")),
                 memo.arg(QStringLiteral("Name")).arg(0).arg(110).arg(QString(), QString(), QStringLiteral("[NAME]")),
                 memo.arg(QStringLiteral("Note")).arg(110).arg(210).arg(QStringLiteral(" stretch=\"true\""), QString(),
                                                                      QStringLiteral("[NOTE]")));
    report::TRepReport rep;
    // Any std::exception from loading or preparing the report becomes a counted failure instead of
    // ending the program.
    try {
        rep.LoadFromXml(xml.toUtf8());
        const auto pages = rep.Prepare();
        // Fewer than two pages means the stretched note never crossed a page break, so there is
        // nothing to picture.
        if (pages->PageCount() < 2)
            return fail(QStringLiteral("the stretched note did not reach a second page"));
        const QImage first = report::RepPageImage(*pages->Pages[0], 110);
        const QImage second = report::RepPageImage(*pages->Pages[1], 110);
        // Leaves a 10-pixel margin on every side and 10 pixels between the pages: with pages 300
        // wide the image is 300 + 300 + 30 = 630, and the second page starts at 320.
        QImage both(first.width() + second.width() + 30, std::max(first.height(), second.height()) + 20,
                    QImage::Format_RGB32);
        both.fill(QColor(0x80, 0x88, 0x98));
        QPainter p(&both);
        p.drawImage(10, 10, first);
        p.drawImage(first.width() + 20, 10, second);
        p.end();
        if (!both.save(outDir + QStringLiteral("/report-stretch.png"), "PNG"))
            return fail(QStringLiteral("cannot write report-stretch.png"));
        QTextStream(stdout) << "wrote " << outDir << "/report-stretch.png\n";
    } catch (const std::exception& e) {
        fail(QString::fromUtf8(e.what()));
    }
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (app.arguments().size() != 2) {
        QTextStream(stderr) << "usage: reportshots OUTDIR\n";
        return 2;
    }
    outDir = app.arguments().at(1);
    QTemporaryDir dir;
    data::SetLanguageLoaded(true);
    auto md = std::make_unique<data::TDataMd>();
    // The MAIN connection must come back as index 0, because main later reads Connections[0].
    const int c = data::CreateConnectionFromLines(3, QStringLiteral("MAIN"), QStringLiteral("MAIN"),
                                                  {QStringLiteral("ConnectionPath=") + dir.filePath("shots.db")});
    if (c != 0 || !data::ConnectDatabase(c, {}, {}))
        return 1;
    QSqlDatabase db = md->Connections[0].Connection->database();
    QString error;
    if (!data::CreateProgramTables(db, &error)) {
        QTextStream(stderr) << error << "\n";
        return 1;
    }
    // Connection 0 already exists, so besides the new defaults it is given its own copy of the
    // SQLite id statements.
    data::DefaultGetIdSQL() = data::ProgramGetIdSQL(data::SchemaDialect::SQLite);
    data::DefaultUpdateIdSQL() = data::ProgramUpdateIdSQL(data::SchemaDialect::SQLite);
    md->Connections[0].GetIdSQL = data::DefaultGetIdSQL();
    md->Connections[0].UpdateIdSQL = data::DefaultUpdateIdSQL();
    // Seeds a root folder Отчеты (IDPARENT 0, ISFOLDER 1) holding the template Счёт; the first
    // timer step finds and expands that folder by name.
    QSqlQuery(db).exec(QStringLiteral("insert into MX_REP (ID, IDPARENT, NAME, NAMEUP, ISFOLDER, DESCR) values "
                                      "(900, 0, 'Отчеты', 'ОТЧЕТЫ', 1, 'Отчеты отдела продаж')"));
    QSqlQuery(db).exec(QStringLiteral("insert into MX_REP (ID, IDPARENT, NAME, NAMEUP, ISFOLDER, DESCR) values "
                                      "(901, 900, 'Счёт', 'СЧЁТ', 0, 'Счёт покупателю')"));
    // The customers' database of the dbExpress query.
    const int shop = data::CreateConnectionFromLines(
        2, QStringLiteral("SHOP"), QStringLiteral("SHOP"),
        {QStringLiteral("DriverName=SQLite"), QStringLiteral("Database=") + dir.filePath("shop.db")});
    if (shop < 0 || !data::ConnectDatabase(shop, {}, {}))
        return 1;
    // CUST stays empty; the dbExpress query needs only its columns.
    QSqlQuery(md->Connections[shop].Connection->database())
        .exec(QStringLiteral("create table CUST (ID integer, NAME varchar(30), CITY varchar(20))"));
    auto host = std::make_unique<host::TScriptDm>();
    auto reportsMd = std::make_unique<reports::TRepDataMd>();
    reportsMd->SetVar(QStringLiteral("MINID"), 1);
    auto printForms = std::make_unique<reports::TPRepDm>();
    workbench::InstallReportTrees();

    // The script fills T_ORD with four rows and leaves an open SQL object named Orders, the object
    // the designer's script table names as ORDERS, then calls ReportShowTree.
    host->Engine()->LoadSource(QStringLiteral(
        "uses SQL, SQLDATASET, COMMONFORM;\n"
        "var q: integer;\n"
        "begin\n"
        "  ExecSQL('create table T_ORD (ID integer, NAME varchar(40), QTY integer)', 0);\n"
        "  ExecSQL('insert into T_ORD values (1, ''Чайник электрический'', 4), (2, ''Самовар медный'', 1), '\n"
        "    + '(3, ''Сервиз чайный, 12 персон'', 2), (4, ''Подстаканник'', 12)', 0);\n"
        "  q := CreateSQL(0, oUniQuery, 'Orders');\n"
        "  SetSQLText(q, 'select ID, NAME, QTY from T_ORD order by ID');\n"
        "  Open(q);\n"
        "  ReportShowTree;\n"
        "end."));
    // The tree window is searched for only after the script has returned, so it must be a
    // top-level window at this point.
    if (host->RunLoadedScript() != host::TScriptDm::TRunResult::Succeeded)
        return 1;
    // If several top-level widgets are TRepTreeFm, the last one found is kept.
    workbench::TRepTreeFm* tree = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* t = qobject_cast<workbench::TRepTreeFm*>(w))
            tree = t;
    if (!tree)
        return 1;
    tree->resize(520, 360);

    QTimer::singleShot(800, [&] {
        tree->Tree->TreeView->setCurrentItem(node(tree->Tree, QStringLiteral("Отчеты")));
        node(tree->Tree, QStringLiteral("Отчеты"))->setExpanded(true);
        QTimer::singleShot(400, [&] {
            shot(tree, QStringLiteral("report-tree.png"));
            // A new template in the folder.
            whenModal(600, [](QWidget* modal) {
                auto* dlg = qobject_cast<workbench::TTreeEditFm*>(modal);
                if (!dlg)
                    return fail(QStringLiteral("no node dialog"));
                dlg->Edit1->setText(QStringLiteral("Список заказов"));
                dlg->Edit2->setText(QStringLiteral("Заказы по скрипту"));
                dlg->CheckBox1->setChecked(false);
                QTimer::singleShot(300, [dlg] {
                    shot(dlg, QStringLiteral("report-tree-insert.png"));
                    dlg->SaveA->trigger();
                });
            });
            // Blocks in the node dialog until SaveA closes it; the new node is then looked up by
            // the name typed into Edit1.
            tree->InsertA->trigger();
            workbench::TMxTreeNode* made = node(tree->Tree, QStringLiteral("Список заказов"));
            if (!made)
                return fail(QStringLiteral("the new template is not in the tree"));
            tree->Tree->TreeView->setCurrentItem(made);

            // Design it: the question, the designer, the save.
            answerYes(600, QStringLiteral("report-design-question.png"));
            whenModal(1600, [](QWidget* modal) {
                auto* fm = qobject_cast<report::TRepDesignerFm*>(modal);
                if (!fm)
                    return fail(QStringLiteral("no designer"));
                ++designerRuns;
                fm->resize(1200, 800);
                designTemplate(fm);
                QTimer::singleShot(600, [fm] {
                    shot(fm, QStringLiteral("report-designer.png"));
                    fm->Views->setCurrentIndex(1);
                    QTimer::singleShot(600, [fm] {
                        shot(fm, QStringLiteral("report-designer-xml.png"));
                        fm->Views->setCurrentIndex(0);
                        paramsEditorPicture(fm);
                        // Scheduled before SaveA and ExitA, so a question box raised while saving
                        // or closing is answered Yes.
                        answerYes(600);
                        fm->SaveA->trigger();
                        fm->ExitA->trigger();
                    });
                });
            });
            // Returns only after the designer closes, so the second round starts from a saved
            // template.
            tree->SelectA->trigger();

            // Open it again and preview it from the designer.
            answerYes(600);
            whenModal(1600, [](QWidget* modal) {
                auto* fm = qobject_cast<report::TRepDesignerFm*>(modal);
                if (!fm)
                    return fail(QStringLiteral("no designer the second time"));
                ++designerRuns;
                // Scheduled before PreviewA opens the preview. When the shot is done the preview
                // closes first, then the designer exits.
                whenModal(1200, [fm](QWidget* preview) {
                    preview->resize(900, 640);
                    QTimer::singleShot(600, [fm, preview] {
                        shot(preview, QStringLiteral("report-designer-preview.png"));
                        preview->close();
                        fm->ExitA->trigger();
                    });
                });
                fm->PreviewA->trigger();
            });
            tree->SelectA->trigger();
            // Any number other than 2 means one of the designer rounds did not run.
            if (designerRuns != 2)
                fail(QStringLiteral("the designer ran %1 times instead of twice").arg(designerRuns));
            stretchPicture();
            app.quit();
        });
    });
    app.exec();
    // Runs after the event loop ends; the tree window is deleted only after the report trees are
    // removed.
    workbench::UninstallReportTrees();
    delete tree;
    // 0 only when no step called fail.
    return failures == 0 ? 0 : 1;
}
