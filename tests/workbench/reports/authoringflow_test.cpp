// An administrator's round: the template tree from ReportShowTree, a new
// template, the designer on it (a script table over the script's SQL
// object, a master-data band on it, a memo with its field), saved into
// MX_REP, closed, opened again and previewed with the script's data.
#include "reptreefixture.h"

#include "data/messagebox.h"
#include "platform/report/reptemplate.h"
#include "platform/reportdesign/repdesigner.h"
#include "platform/reportdesign/reppropgrid.h"
#include "platform/widgets/reppreview.h"
#include "reports/reppreviewfm.h"
#include "support/reporttexts.h"

#include <QAction>
#include <QMouseEvent>
#include <QTabBar>

using namespace tamsel;
using namespace tamsel::test;

namespace {

// Sends a press and then a release straight to the widget, at a point in its own coordinates; the
// release reports no button still held.
void clickAt(QWidget* w, const QPointF& at) {
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        QMouseEvent e(type, at, w->mapToGlobal(at), Qt::LeftButton,
                      type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(w, &e);
    }
}

// The script names its SQL object 'Orders', and the template later refers to it as ORDERS.
TEST_F(ReportTreeTest, ATemplateIsMadeSavedReopenedAndPreviewedWithTheScriptsData) {
    // The script's SQL object the template will name.
    run(QStringLiteral("uses SQL, SQLDATASET, COMMONFORM;\n"
                       "var q: integer;\n"
                       "begin\n"
                       "  ExecSQL('create table T_ORD (ID integer, NAME varchar(20))', 0);\n"
                       "  ExecSQL('insert into T_ORD values (1, ''Чайник''), (2, ''Самовар'')', 0);\n"
                       "  q := CreateSQL(0, oUniQuery, 'Orders');\n"
                       "  SetSQLText(q, 'select ID, NAME from T_ORD order by ID');\n"
                       "  Open(q);\n"
                       "  ReportShowTree;\n"
                       "end."));
    // ReportShowTree must leave exactly one tree window, which front() takes.
    ASSERT_EQ(TopLevels<workbench::TRepTreeFm>().size(), 1);
    workbench::TRepTreeFm* tree = TopLevels<workbench::TRepTreeFm>().front();
    // The new template is inserted under the current node "Отчеты".
    tree->Tree->TreeView->setCurrentItem(NodeNamed(tree->Tree, QStringLiteral("Отчеты")));
    insertNode(tree, QStringLiteral("Список заказов"), false);
    workbench::TMxTreeNode* node = NodeNamed(tree->Tree, QStringLiteral("Список заказов"));
    ASSERT_TRUE(node);
    tree->Tree->TreeView->setCurrentItem(node);

    // Design: the question, then the designer over the empty template.
    ui.answers = {data::mrYes};
    // SelectA first asks whether to load the template into the editor, and the queued mrYes
    // answers that. The designer then runs modally, and the lambda works in it before ExitA closes
    // it.
    EXPECT_TRUE(WhileModal([&] { tree->SelectA->trigger(); },
                           [&](QWidget* modal) {
                               auto* fm = qobject_cast<report::TRepDesignerFm*>(modal);
                               ASSERT_NE(fm, nullptr);
                               QAction* table = fm->findChild<QAction*>(QStringLiteral("InsertTfrMXScriptTableA"));
                               ASSERT_TRUE(table);
                               table->trigger();
                               EXPECT_TRUE(fm->Inspector->SetValue(QStringLiteral("ScriptSQLName"), QStringLiteral("ORDERS")));
                               // Tab 0 is made current, so the master-data band goes onto that
                               // page.
                               fm->PageTabs->setCurrentIndex(0);
                               fm->findChild<QAction*>(QStringLiteral("InsertMasterDataA"))->trigger();
                               // The band's DataSet is given in the form owner.name, the script
                               // table being _MxScriptTable1 on DialogForm.
                               EXPECT_TRUE(fm->Inspector->SetValue(QStringLiteral("DataSet"),
                                                                   QStringLiteral("DialogForm._MxScriptTable1")));
                               // The band just inserted is the canvas selection. The memo is
                               // placed by a click 10 px right of and 4 px below the band's
                               // top-left corner, so it becomes the band's only object.
                               report::TRepBand* band = fm->Canvas->Selection().Band;
                               ASSERT_TRUE(band);
                               fm->findChild<QAction*>(QStringLiteral("InsertMemoA"))->trigger();
                               clickAt(fm->Canvas, fm->Canvas->BandRect(band).topLeft() + QPointF(10, 4));
                               ASSERT_EQ(band->Objects.size(), 1u);
                               // With ID order, "[LINE#] [NAME]" prints the record number and the
                               // name: "1 Чайник", then "2 Самовар".
                               EXPECT_TRUE(fm->Inspector->SetValue(QStringLiteral("Text"),
                                                                   QStringLiteral("[LINE#] [NAME]")));
                               // A second queued yes answers the save question.
                               ui.answers = {data::mrYes};
                               fm->SaveA->trigger();
                               EXPECT_FALSE(fm->IsModified());
                               fm->ExitA->trigger();
                           }));
    // The last two boxes are the load and save questions, with their double spaces as written.
    EXPECT_EQ(boxTexts().mid(boxTexts().size() - 2),
              (QStringList{QStringLiteral("Загрузить  печатную форму Список заказов в редактор?"),
                           QStringLiteral("Сохранить  печатную форму \"Список заказов\"?")}));
    // The node's id keys the MX_REP row; REPDATA comes back as bytes holding UTF-8 XML.
    const int id = node->Data.Id;
    const QString stored =
        QString::fromUtf8(value(QStringLiteral("select REPDATA from MX_REP where ID=%1").arg(id)).toByteArray());
    EXPECT_TRUE(stored.startsWith(QStringLiteral("<?xml"))) << stored.toStdString();
    EXPECT_TRUE(stored.contains(QStringLiteral("class=\"TfrMXScriptTable\""))) << stored.toStdString();
    EXPECT_TRUE(stored.contains(QStringLiteral("dataset=\"DialogForm._MxScriptTable1\"")));
    // After the designer closes, the design report is empty again, so the reopening below has to
    // load the template from MX_REP.
    EXPECT_TRUE(reportsMd->frDesReport.IsEmpty()) << "the design report is cleared after the designer";

    // Reopened: the saved template, previewed from the designer with the data.
    QStringList previewed;
    ui.answers = {data::mrYes};
    EXPECT_TRUE(WhileModal([&] { tree->SelectA->trigger(); },
                           [&](QWidget* modal) {
                               auto* fm = qobject_cast<report::TRepDesignerFm*>(modal);
                               ASSERT_NE(fm, nullptr);
                               // The reopened designer holds exactly the saved bytes and starts
                               // unmodified.
                               EXPECT_EQ(reportsMd->frDesReport.SaveToXml(), stored.toUtf8());
                               EXPECT_FALSE(fm->IsModified());
                               // PreparePreview fills the pages from the script's still-open SQL
                               // object, and MemoTexts collects the memo texts in page order.
                               const auto pages = fm->PreparePreview();
                               ASSERT_TRUE(pages);
                               previewed = MemoTexts(*pages);
                               fm->ExitA->trigger();
                           }));
    EXPECT_EQ(previewed, (QStringList{QStringLiteral("1 Чайник"), QStringLiteral("2 Самовар")}));

    // And the script previews it by name.
    run(QStringLiteral("uses REPORTS; begin RepPreview(RepFindByName('список ЗАКАЗОВ'), False); end."));
    const QList<reports::TRepPreviewFm*> previews = TopLevels<reports::TRepPreviewFm>();
    ASSERT_FALSE(previews.isEmpty());
    // The newest preview window is the last top level of its type.
    reports::TRepPreviewFm* preview = previews.back();
    EXPECT_EQ(MemoTexts(*preview->frPreview1->Report()), previewed);
    // Previews left open by the script are freed here, before the fixture ends.
    reportsMd->FreeAllPreviews();
}

} // namespace
