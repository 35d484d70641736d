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
// the data (report-designer-preview.png). Questions are answered Yes.
#include "data/connection.h"
#include "data/datamd.h"
#include "data/ids.h"
#include "data/languagesettings.h"
#include "data/messagefm.h"
#include "data/schema.h"
#include "platform/report/reptemplate.h"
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
#include <QLineEdit>
#include <QPixmap>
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

QString outDir;
int failures = 0;
int designerRuns = 0;

void fail(const QString& what) {
    QTextStream(stderr) << "reportshots: " << what << "\n";
    ++failures;
}

// The window as the screen shows it, frame included.
void shot(QWidget* w, const QString& name) {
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
    whenModal(ms, [picture](QWidget* modal) {
        auto* box = qobject_cast<data::TMessageFm*>(modal);
        if (!box)
            return fail(QStringLiteral("no question box"));
        if (!picture.isEmpty())
            shot(box, picture);
        box->Button1->click();
    });
}

workbench::TMxTreeNode* node(workbench::TMxDBTree* tree, const QString& name) {
    for (QTreeWidgetItemIterator it(tree->TreeView); *it; ++it)
        if ((*it)->text(0) == name)
            return static_cast<workbench::TMxTreeNode*>(*it);
    return nullptr;
}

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
    fm->Inspector->SetValue(QStringLiteral("DataSet"), QStringLiteral("DialogForm._MxScriptTable1"));
    memo(fm, data, 0, 40, QStringLiteral("[LINE#]"));
    memo(fm, data, 40, 260, QStringLiteral("[NAME]"));
    memo(fm, data, 300, 80, QStringLiteral("[QTY]"));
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
    data::DefaultGetIdSQL() = data::ProgramGetIdSQL(data::SchemaDialect::SQLite);
    data::DefaultUpdateIdSQL() = data::ProgramUpdateIdSQL(data::SchemaDialect::SQLite);
    md->Connections[0].GetIdSQL = data::DefaultGetIdSQL();
    md->Connections[0].UpdateIdSQL = data::DefaultUpdateIdSQL();
    QSqlQuery(db).exec(QStringLiteral("insert into MX_REP (ID, IDPARENT, NAME, NAMEUP, ISFOLDER, DESCR) values "
                                      "(900, 0, 'Отчеты', 'ОТЧЕТЫ', 1, 'Отчеты отдела продаж')"));
    QSqlQuery(db).exec(QStringLiteral("insert into MX_REP (ID, IDPARENT, NAME, NAMEUP, ISFOLDER, DESCR) values "
                                      "(901, 900, 'Счёт', 'СЧЁТ', 0, 'Счёт покупателю')"));
    auto host = std::make_unique<host::TScriptDm>();
    auto reportsMd = std::make_unique<reports::TRepDataMd>();
    auto printForms = std::make_unique<reports::TPRepDm>();
    workbench::InstallReportTrees();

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
    if (host->RunLoadedScript() != host::TScriptDm::TRunResult::Succeeded)
        return 1;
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
                        answerYes(600);
                        fm->SaveA->trigger();
                        fm->ExitA->trigger();
                    });
                });
            });
            tree->SelectA->trigger();

            // Open it again and preview it from the designer.
            answerYes(600);
            whenModal(1600, [](QWidget* modal) {
                auto* fm = qobject_cast<report::TRepDesignerFm*>(modal);
                if (!fm)
                    return fail(QStringLiteral("no designer the second time"));
                ++designerRuns;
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
            if (designerRuns != 2)
                fail(QStringLiteral("the designer ran %1 times instead of twice").arg(designerRuns));
            app.quit();
        });
    });
    app.exec();
    workbench::UninstallReportTrees();
    delete tree;
    return failures == 0 ? 0 : 1;
}
