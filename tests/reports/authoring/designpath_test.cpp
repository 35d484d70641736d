// The designer path of the report module with the program's designer: the
// template it opens, its save into MX_REP, and what the saved row holds.
#include "../run/reportsfixture.h"

#include "data/messagebox.h"
#include "platform/reportdesign/repdesigner.h"
#include "support/widgets/modal.h"

#include <QAction>

using namespace tamsel;
using namespace tamsel::test;

namespace {

TEST_F(ReportsTest, TheDesignerSavesTheTemplateIntoItsRowByteForByte) {
    storeTemplate(3, QStringLiteral("Накладная"), QByteArray());
    reports->CurrentReportId = 3;
    reports->CurrentReportName = QStringLiteral("Накладная");
    QByteArray designed;
    ui.answers = {data::mrYes};
    EXPECT_TRUE(WhileModalOf<report::TRepDesignerFm>([&] { reports->DesignReport(); }, [&](report::TRepDesignerFm& designer) {
        report::TRepDesignerFm* fm = &designer;
        // An empty row starts an empty template with one page.
        report::TRepBand* title = fm->Canvas->InsertBand(report::TRepBandType::ReportTitle);
        auto* memo = static_cast<report::TRepMemoView*>(
            fm->Canvas->InsertView(title, report::TRepViewKind::Memo, QPointF(4, 4)));
        memo->Text = QStringLiteral("Грузополучатель: «Ромашка»");
        ui.answers = {data::mrYes};
        fm->SaveA->trigger();
        EXPECT_FALSE(fm->IsModified());
        designed = reports->frDesReport.SaveToXml();
        fm->close();
    }));
    EXPECT_EQ(boxTexts(), (QStringList{QStringLiteral("Загрузить  печатную форму Накладная в редактор?"),
                                       QStringLiteral("Сохранить  печатную форму \"Накладная\"?")}));
    const QByteArray stored = value(QStringLiteral("select REPDATA from MX_REP where ID=3")).toByteArray();
    EXPECT_EQ(stored, designed);
    EXPECT_TRUE(QString::fromUtf8(stored).contains(QStringLiteral("Грузополучатель: «Ромашка»")));
    // The row previews as it was designed.
    reports->CurrentReportId = 3;
    reports->LoadReport(false);
    EXPECT_EQ(reports->frReport1.SaveToXml(), designed);
    reports->frReport1.Clear();
}

} // namespace
