// The REPORTS routines from scripts: report variables, numbered preview
// windows and their closing, drill-down to a procedure and to a second
// report from inside a modal preview, printing.
#include "reportsfixture.h"

#include "platform/report/repcommon.h"
#include "platform/report/reprender.h"
#include "platform/report/reptemplate.h"

#include "support/deadline.h"
#include "support/peakmemory.h"
#include "support/testfiles.h"

#include <QAction>
#include <QFile>
#include <QTest>
#include <QTimer>

using namespace tamsel;
using namespace tamsel::test;
using reports::TRepPreviewFm;

namespace {

// Lines of every object of every page, to compare pages before and after.
QString dump(const report::TRepPreparedReport& r) {
    QString out;
    for (const auto& p : r.Pages)
        for (const auto& v : p->Objects)
            out += QStringLiteral("%1 %2 %3\n")
                       .arg(v->Name)
                       .arg(v->Top)
                       .arg(v->Kind() == report::TRepViewKind::Memo
                                ? QString(static_cast<report::TRepMemoView&>(*v).Text).replace(QLatin1Char('\n'), QLatin1Char('|'))
                                : QString());
    return out;
}

// Clicks the first object of the window's pages whose text contains text.
bool clickMemo(TRepPreviewFm* fm, const QString& text) {
    report::TRepPreview* p = fm->frPreview1;
    // Zoom 100 fixes the scale between page units and screen pixels before PageRect is read.
    p->SetZoom(100);
    const auto pages = p->Report();
    for (int i = 0; i < pages->PageCount(); ++i)
        for (const auto& v : pages->Pages[size_t(i)]->Objects)
            if (v->Kind() == report::TRepViewKind::Memo && static_cast<report::TRepMemoView&>(*v).Text.contains(text)) {
                // GotoPage counts pages from 1, while PageRect and Pages count them from 0.
                p->GotoPage(i + 1);
                const QRect r = p->PageRect(i);
                // s is pixels per page unit. The click lands 3 units inside the memo's top-left
                // corner: for a page 400 units wide drawn 400 px wide, s = 1 and a memo at left
                // 200 is clicked 203 px to the right of the rectangle's left edge.
                const double s = r.width() / pages->Pages[size_t(i)]->Width;
                const QPoint at(r.left() + int((v->Left + 3) * s), r.top() + int((v->Top + 3) * s));
                QTest::mouseClick(p->viewport(), Qt::LeftButton, {}, at);
                return true;
            }
    // No memo on any page contains text, so nothing was clicked.
    return false;
}

// Each client row has two memos. The lines after <NEWPROCEDURE> name the procedure and set CLIENT
// from [ID]. The lines after <NEWREPORT> name the second report. The angle brackets are escaped so
// the markers stay text inside the XML.
const char* kClientsTemplate = R"(<tamsel-report version="1" title="Клиенты">
  <page name="P" paper-width="400" paper-height="300">
    <band name="Data1" type="master-data" height="20" dataset="IMPORT.CLIENTS_SCRIPT">
      <memo name="Client" width="200" height="20"><text>[NAME]
&lt;NEWPROCEDURE&gt;
PROCNAME=ShowDetail
Client = [ID]</text></memo>
      <memo name="More" left="200" width="150" height="20"><text>подробнее
&lt;NEWREPORT&gt;
REPORTID=abc
REPORTNAME=Детали</text></memo>
    </band>
  </page>
</tamsel-report>)";

// Opens a two-row dataset (15 Альфа, 16 Бета), hands it to the report's IMPORT.CLIENTS_SCRIPT
// dataset and previews the report. ShowDetail logs CLIENT and changes the memo that was clicked.
const char* kClientsScript = R"(program Clients;
uses SQLDATASET, REPORTS, LOG;
var h: integer;
procedure ShowDetail;
begin
  WriteLog('client=' + RepGetVarStr('CLIENT'));
  RepClickMemoSetProp('FillColor', 'RED');
  RepClickMemoSetProp('Text', 'просмотрен');
end;
begin
  h := CREATESQL(0, 0, 'clients');
  SetSQLText(h, 'select 15 as ID, ''Альфа'' as NAME union all select 16, ''Бета''');
  Open(h);
  RepImportSQL(h);
  RepPreview(RepFindByName('Клиенты'), MODAL);
end.)";

class PreviewWindowTest : public ReportsTest {
protected:
    // Runs body once the preview window of that name shows (scripts pump
    // events while they run, so a plain zero timer would fire too early).
    void whenShown(const QString& name, std::function<void(TRepPreviewFm*)> body) {
        // The timer is a child of timerOwner, so it is freed with the fixture even if the window
        // never shows.
        auto* timer = new QTimer(&timerOwner);
        timer->setInterval(5);
        QObject::connect(timer, &QTimer::timeout, [timer, name, body] {
            TRepPreviewFm* fm = preview(name);
            if (!fm || !fm->isVisible())
                return;
            // Stopping before body means events pumped while body runs cannot call it a second
            // time.
            timer->stop();
            body(fm);
        });
        timer->start();
    }
    QObject timerOwner;

    QString clientsScript(bool modal) {
        // Replaces the word MODAL in the script with True or False, which picks a modal or
        // non-modal RepPreview.
        return QString::fromUtf8(kClientsScript).replace(QStringLiteral("MODAL"), modal ? QStringLiteral("True") : QStringLiteral("False"));
    }
};

TEST_F(PreviewWindowTest, VariablesKeepQuotedTextsLiteral) {
    run(QStringLiteral(R"(program V; uses REPORTS, LOG;
procedure Mark; begin WriteLog('evaluated!'); end;
begin
  RepClearVars;
  RepSetVar('N', 5);
  RepSetVarStr('A', 'x');
  RepSetVarStr('Q', 'O''Brien');
  RepSetVarStr('EVIL', ''' + SCRIPTRUN(''Mark'') + ''');
  WriteLog(RepGetVarStr('A'));
  WriteLog(RepGetVar('A'));
  WriteLog(RepGetVarStr('Q'));
  WriteLog(RepGetVarStr('EVIL'));
  if RepGetVar('NONE') = nil then WriteLog('null');
  RepDelVar('A');
  if RepGetVar('A') = nil then WriteLog('deleted');
  WriteLog(IntToStr(RepGetVar('N') + 1));
end.)"));
    // RepGetVar returns 'x' with its quotes, RepGetVarStr returns it bare. The EVIL text comes
    // back unchanged, an unset or deleted variable reads nil, and N reads back as the number 5, so
    // 5 + 1 logs 6.
    EXPECT_EQ(output(), QStringList({"x", "'x'", "O'Brien", "' + SCRIPTRUN('Mark') + '", "null", "deleted", "6"}));
    // The first report variable is always the kExternalVariables entry.
    EXPECT_EQ(reports->ReportVariables.At(0).Name, reports::kExternalVariables);
    // In a report the texts read back as they were given, and nothing runs.
    storeTemplate(1, QStringLiteral("Vars"), TitleTemplate(QStringLiteral("[Q] | [EVIL] | [N * 2]")));
    reports->CurrentReportId = 1;
    reports->LoadReport(false);
    // The script's variables reach the loaded report here. Prepare then evaluates [N * 2] as 10
    // but keeps EVIL's quotes as text, so its SCRIPTRUN is never called.
    reports->CopyVarsToReport(false);
    const auto pages = reports->frReport1.Prepare();
    EXPECT_EQ(static_cast<report::TRepMemoView&>(*pages->Pages[0]->Objects[0]).Text,
              QStringLiteral("O'Brien | ' + SCRIPTRUN('Mark') + ' | 10"));
    EXPECT_FALSE(log.Lines.contains(QStringLiteral("evaluated!")));
}

TEST_F(PreviewWindowTest, PreviewsAreNumberedAndCountFromOneAfterLogout) {
    storeTemplate(1, QStringLiteral("Первый"), TitleTemplate(QStringLiteral("[PreviewWindowName]")));
    // RepFindByName finds the report stored as Первый from the lower-case 'первый'.
    const QString script = QStringLiteral(R"(program N; uses REPORTS;
begin
  RepPreview(RepFindByName('первый'), False);
  RepPreview(RepFindByName('первый'), False);
end.)");
    run(script);
    // Both non-modal previews stay open, numbered in opening order, and each window's
    // [PreviewWindowName] memo shows its own name.
    ASSERT_EQ(previews().size(), 2);
    TRepPreviewFm* second = preview(QStringLiteral("FrPreviewFm2"));
    ASSERT_TRUE(second);
    ASSERT_TRUE(preview(QStringLiteral("FrPreviewFm1")));
    EXPECT_EQ(second->windowTitle(), QStringLiteral("Первый - просмотр 2"));
    EXPECT_EQ(second->WindowNumber, 2);
    EXPECT_EQ(static_cast<report::TRepMemoView&>(*second->frPreview1->Report()->Pages[0]->Objects[0]).Text,
              QStringLiteral("FrPreviewFm2"));
    EXPECT_EQ(reports::LastReportId(), 1);

    // Closed by name, and the last one closed by the user before the script
    // asks: both end without a trace.
    run(QStringLiteral("program C; uses REPORTS; begin RepClosePreviewName('frpreviewfm1'); end."));
    second->close();
    // Lets deferred deletions run, so liveWindows() counts only windows still alive.
    flushDeletes();
    EXPECT_EQ(liveWindows(), 0);
    run(QStringLiteral("program C; uses REPORTS; begin RepClosePreview; end."));
    // RepClosePreview with no preview left open raises no script error.
    EXPECT_EQ(dm->Engine()->LastErrorCode(), 0);

    // The logout frees the open previews and numbering starts again.
    run(script);
    reports->FreeAllPreviews();
    reports->PreviewCounter = 0;
    flushDeletes();
    EXPECT_EQ(liveWindows(), 0);
    run(script);
    EXPECT_TRUE(preview(QStringLiteral("FrPreviewFm1")));
    reports->FreeAllPreviews();
}

TEST_F(PreviewWindowTest, DrillDownRunsTheProcedureWithTheClickedValue) {
    storeTemplate(1, QStringLiteral("Клиенты"), kClientsTemplate);
    run(clientsScript(false));
    ASSERT_EQ(dm->Engine()->LastErrorCode(), 0) << dm->Engine()->LastErrorParam().toStdString();
    TRepPreviewFm* fm = preview(QStringLiteral("FrPreviewFm1"));
    ASSERT_TRUE(fm);
    log.Lines.clear();
    // The mouse over a drill-down memo shows the hand.
    ASSERT_TRUE(clickMemo(fm, QStringLiteral("Бета")));
    // The Бета row sets CLIENT to " 16"; the leading space comes from "Client = [ID]".
    EXPECT_EQ(log.Lines, QStringList({QStringLiteral("client= 16")}));
    // The procedure changed the clicked memo of this window.
    const report::TRepView& clicked = *fm->frPreview1->Report()->Pages[0]->Objects[2];
    EXPECT_EQ(static_cast<const report::TRepMemoView&>(clicked).Text, QStringLiteral("просмотрен"));
    // The 'RED' that ShowDetail set is stored as this FillColor.
    EXPECT_EQ(clicked.FillColor, 0xffff0000u);
    EXPECT_EQ(reports->GetVar(QStringLiteral("CLIENT")), QVariant(QStringLiteral(" 16")));
    // Outside a drill-down the routine does nothing.
    run(QStringLiteral("program X; uses REPORTS; begin RepClickMemoSetProp('TEXT', 'no'); end."));
    // The text is still what the drill-down set, so the call outside a click changed nothing.
    EXPECT_EQ(static_cast<const report::TRepMemoView&>(clicked).Text, QStringLiteral("просмотрен"));
    fm->close();
}

TEST_F(PreviewWindowTest, DrillDownToASecondReportLeavesTheModalPreviewIntact) {
    storeTemplate(1, QStringLiteral("Клиенты"), kClientsTemplate);
    storeTemplate(2, QStringLiteral("Детали"), TitleTemplate(QStringLiteral("Детали клиента [CLIENT]")));
    QString before, after, secondText;
    bool done = false;
    // A modal RepPreview blocks run() until the window closes, so the clicks must happen inside
    // its event loop through whenShown.
    whenShown(QStringLiteral("FrPreviewFm1"), [&](TRepPreviewFm* first) {
        before = dump(*first->frPreview1->Report());
        // A click sets CLIENT, a second one opens the other report.
        clickMemo(first, QStringLiteral("Альфа"));
        clickMemo(first, QStringLiteral("подробнее"));
        TRepPreviewFm* second = preview(QStringLiteral("FrPreviewFm2"));
        if (second) {
            secondText = static_cast<report::TRepMemoView&>(*second->frPreview1->Report()->Pages[0]->Objects[0]).Text;
            second->ExitA->trigger();
        }
        after = dump(*first->frPreview1->Report());
        done = true;
        // Exiting the first window ends the modal preview and lets run() return.
        first->ExitA->trigger();
    });
    run(clientsScript(true));
    // done proves the body ran before run() returned.
    ASSERT_TRUE(done);
    ASSERT_EQ(dm->Engine()->LastErrorCode(), 0) << dm->Engine()->LastErrorParam().toStdString();
    EXPECT_EQ(secondText, QStringLiteral("Детали клиента  15"));
    // Only the clicked memo changed; the rest is the first report's pages.
    EXPECT_NE(before, after);
    EXPECT_EQ(before.section(QLatin1Char('\n'), 1), after.section(QLatin1Char('\n'), 1));
    EXPECT_TRUE(after.contains(QStringLiteral("Бета")));
    flushDeletes();
    EXPECT_EQ(liveWindows(), 0);
}

TEST_F(PreviewWindowTest, WindowListLoadingAndEscape) {
    storeTemplate(1, QStringLiteral("Первый"), TitleTemplate(QStringLiteral("текст")));
    whenShown(QStringLiteral("FrPreviewFm1"), [](TRepPreviewFm* fm) { QTest::keyClick(fm, Qt::Key_Escape); });
    run(QStringLiteral("program E; uses REPORTS; begin RepPreview(1, True); end."));
    flushDeletes();
    EXPECT_EQ(liveWindows(), 0) << "Esc ends a modal preview with the window freed";

    // The counter was not reset, so this preview becomes FrPreviewFm2.
    run(QStringLiteral("program W; uses REPORTS; begin RepPreview(1, False); end."));
    TRepPreviewFm* fm = preview(QStringLiteral("FrPreviewFm2"));
    ASSERT_TRUE(fm);
    fm->SaveToWindowListAExecute();
    EXPECT_TRUE(fm->isInWindowList);
    EXPECT_FALSE(fm->SaveToWindowListA->isEnabled());
    // A second save into the window list adds nothing and shows the message checked below.
    fm->SaveToWindowListAExecute();
    EXPECT_EQ(boxTexts().last(), QStringLiteral("Отчет уже добавлен в список окон\rи не может быть добавлен повторно."));
    fm->close();
    flushDeletes();
    // The window is still found after close() and flushDeletes().
    EXPECT_EQ(preview(QStringLiteral("FrPreviewFm2")), fm) << "a listed window is only hidden";

    // Loading a file that is no prepared report: an error, the pages stay.
    const auto pages = fm->frPreview1->Report();
    writeTextFile(dir.filePath(QStringLiteral("bad.frp")), QStringLiteral("not a report"));
    previewUi.openName = dir.filePath(QStringLiteral("bad.frp"));
    fm->LoadFromFileAExecute();
    // A bad file leaves the same pages object in the window and reports one error through
    // previewUi.
    EXPECT_EQ(fm->frPreview1->Report(), pages);
    EXPECT_EQ(previewUi.errors.size(), 1);
    EXPECT_EQ(fm->windowTitle(), QStringLiteral("Первый - просмотр 2"));
    pages->SaveToFile(dir.filePath(QStringLiteral("good.frp")));
    previewUi.openName = dir.filePath(QStringLiteral("good.frp"));
    fm->LoadFromFileAExecute();
    // After a good load, the title names the file instead of the report.
    EXPECT_EQ(fm->windowTitle(), QStringLiteral("Файл: ") + dir.filePath(QStringLiteral("good.frp")) +
                                     QStringLiteral(" - просмотр 2"));
    reports->FreeAllPreviews();
}

// "Открыть из файла" (Alt+L) of a large file that is no prepared report: the
// file is refused once its head is read, the rest is never read, and the
// pages stay. A file that begins as a prepared report but is larger than a
// prepared report may be (a gigabyte) is refused unread. The files are
// sparse: they take no disk.
TEST_F(PreviewWindowTest, OpeningALargeFileThatIsNoReportReadsOnlyItsHead) {
    storeTemplate(1, QStringLiteral("Первый"), TitleTemplate(QStringLiteral("текст")));
    run(QStringLiteral("program W; uses REPORTS; begin RepPreview(1, False); end."));
    TRepPreviewFm* fm = preview(QStringLiteral("FrPreviewFm1"));
    ASSERT_TRUE(fm);
    // The window must be active, so that the Alt+L key click reaches its shortcut.
    fm->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(fm, tamsel::test::kDeadlineMs));
    const auto pages = fm->frPreview1->Report();
    // An error text containing %1 gets the file's path filled in.
    struct Case { const char* file; QByteArray head; qint64 size; QString error; }; // %1: the file's path
    const Case cases[] = {
        {"zeros.frp", QByteArray(), qint64(256) << 20, QStringLiteral("Файл не является подготовленным отчетом Tamsel")},
        {"other.xml", "<?xml version=\"1.0\"?>\n<catalog>\n", qint64(256) << 20,
         QStringLiteral("Файл не является подготовленным отчетом Tamsel (в нем <catalog>)")},
        {"template.frf", "<tamsel-report version=\"1\" title=\"T\">\n", qint64(256) << 20,
         QStringLiteral("Файл не является подготовленным отчетом Tamsel (в нем <tamsel-report>)")},
        {"huge.frp",
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<tamsel-prepared-report version=\"1\" title=\"T\" copies=\"1\">\n"
         "<page width=\"794\" height=\"1123\"><memo name=\"M\" width=\"100\" height=\"20\"><text>",
         qint64(1) << 30,
         QStringLiteral("Файл %1 слишком велик для подготовленного отчета: 1024 МБ (подготовленный отчет занимает не "
                        "более 256 МБ)")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const QString path = dir.filePath(QString::fromUtf8(c.file));
        {
            QFile f(path);
            // resize() extends the file past its head without writing the rest. The block closes
            // the file before the preview opens it.
            ASSERT_TRUE(f.open(QIODevice::WriteOnly) && f.write(c.head) == c.head.size() && f.resize(c.size));
        }
        previewUi.openName = path;
        previewUi.errors.clear();
        // Measures how far peak memory grows during the Alt+L press; the check below runs only
        // when the measure is not negative.
        const qint64 peak = PeakGrowthOf([&] { QTest::keyClick(fm, Qt::Key_L, Qt::AltModifier); });
        ASSERT_EQ(previewUi.errors.size(), 1);
        EXPECT_EQ(previewUi.errors[0], c.error.contains(QLatin1String("%1")) ? c.error.arg(path) : c.error);
        EXPECT_EQ(fm->frPreview1->Report(), pages);
        if (peak >= 0) {
            // Growth under 32 MB for files of 256 MB and 1 GB shows their bodies were not read.
            EXPECT_LT(peak, qint64(32) << 20) << "opening took " << (peak >> 20) << " MB";
        }
    }
    // A prepared report still opens.
    pages->SaveToFile(dir.filePath(QStringLiteral("good.frp")));
    previewUi.openName = dir.filePath(QStringLiteral("good.frp"));
    QTest::keyClick(fm, Qt::Key_L, Qt::AltModifier);
    // A real prepared report replaces the pages object, and its dump equals the saved pages.
    EXPECT_NE(fm->frPreview1->Report(), pages);
    EXPECT_EQ(dump(*fm->frPreview1->Report()), dump(*pages));
    reports->FreeAllPreviews();
}

TEST_F(PreviewWindowTest, PrintingUsesTheTemplatesCopies) {
    storeTemplate(1, QStringLiteral("Копии"),
                  QByteArray(TitleTemplate(QStringLiteral("[SYSREPNAME]"))).replace("version=\"1\"", "version=\"1\" copies=\"3\""));
    int copies = 0;
    QString text;
    reports::SetReportPrintTarget([&](const report::TRepPreparedReport& r, int c, bool collate) {
        // Encodes collation in the sign: c when collated, -c when not, so the expected 3 means
        // three collated copies.
        copies = collate ? c : -c;
        text = static_cast<report::TRepMemoView&>(*r.Pages[0]->Objects[0]).Text;
    });
    run(QStringLiteral("program P; uses REPORTS; begin RepPrint(RepFindByName('копии')); end."));
    // An empty target restores the default printing.
    reports::SetReportPrintTarget({});
    EXPECT_EQ(copies, 3);
    EXPECT_EQ(text, QStringLiteral("Копии"));
    EXPECT_TRUE(reports->frReport1.IsEmpty()) << "the run report is cleared after printing";
}

} // namespace
