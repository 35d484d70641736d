// Stretched memos lose no text: a row's long note grows its band, a summary
// far longer than a page goes on over the next pages, and every word comes
// out of the PDF (read back with pdftotext) once and in order. A memo that
// is not stretched keeps its height beside a grown one.
#include "reptestsupport.h"

#include "platform/report/repcommon.h"
#include "platform/report/repexportfilters.h"
#include "platform/report/reprender.h"
#include "platform/report/reptemplate.h"

#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace tamsel::report;
using namespace tamsel::test;

namespace {

// Words w<prefix>00001, w<prefix>00002, ... separated by blanks.
QString words(const QString& prefix, int count) {
    QStringList out;
    for (int i = 1; i <= count; ++i)
        out << QStringLiteral("w%1%2").arg(prefix).arg(i, 5, 10, QLatin1Char('0'));
    return out.join(QLatin1Char(' '));
}

// The words of the given prefix, in the order the text holds them.
QStringList wordsIn(const QString& text, const QString& prefix) {
    QStringList out;
    const QRegularExpression re(QStringLiteral("\\bw%1\\d{5}\\b").arg(prefix));
    for (auto it = re.globalMatch(text); it.hasNext();)
        out << it.next().captured();
    return out;
}

QString pdfText(const QString& file) {
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {file, QStringLiteral("-")});
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// A page header and footer, a data band whose note memo stretches, and a
// summary whose memo stretches over the text of the variable LONG.
const char* kNotes = R"(<tamsel-report version="2" title="Примечания">
  <page name="P" paper="A5">
    <band name="Head" type="page-header" top="0" height="20">
      <memo name="HeadText" width="500" height="20"><text>Примечания к заказам</text></memo>
    </band>
    <band name="Foot" type="page-footer" top="200" height="20">
      <memo name="FootText" width="500" height="20"><text>Страница [PAGE#]</text></memo>
    </band>
    <band name="Rows" type="master-data" top="40" height="20" dataset="TEST.NOTES">
      <memo name="Id" width="40" height="20"><frame sides="left top right bottom"/><text>[ID]</text></memo>
      <memo name="Note" left="40" width="300" height="20" stretch="true"><frame sides="left top right bottom"/><text>[NOTE]</text></memo>
    </band>
    <band name="Sum" type="report-summary" top="80" height="24">
      <memo name="Long" width="500" height="24" stretch="true"><text>[LONG]</text></memo>
    </band>
  </page>
</tamsel-report>)";

class StretchTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Row 2's note is a paragraph, row 3's two words; the summary
        // holds more than 13,000 characters.
        QString table = QStringLiteral("# dataset NOTES\nID;NOTE\n1;коротко\n2;") + words(QStringLiteral("a"), 60) +
                        QStringLiteral("\n3;") + words(QStringLiteral("b"), 2) + QStringLiteral("\n4;конец\n");
        data = LoadTestDataSets(table);
        report.LoadFromXml(QByteArray(kNotes));
        report.Variables.Put(QStringLiteral("LONG"), words(QStringLiteral("c"), 1900), true);
    }

    std::vector<std::unique_ptr<TTableDataSet>> data;
    TRepReport report;
    QTemporaryDir dir;
};

TEST_F(StretchTest, EveryWordOfAStretchedMemoComesOutOfThePdfOnceAndInOrder) {
    ASSERT_GT(words(QStringLiteral("c"), 1900).size(), 13000);
    const auto pages = report.Prepare();
    ASSERT_GE(pages->PageCount(), 3);
    const QString file = dir.filePath(QStringLiteral("notes.pdf"));
    TRepPdfExport pdf;
    ASSERT_TRUE(RepExport(*pages, pdf, file));
    const QString text = pdfText(file);
    ASSERT_FALSE(text.isEmpty()) << "pdftotext read nothing";
    EXPECT_EQ(wordsIn(text, QStringLiteral("c")), words(QStringLiteral("c"), 1900).split(QLatin1Char(' ')));
    // The stretched note of row 2 whole.
    EXPECT_EQ(wordsIn(text, QStringLiteral("a")), words(QStringLiteral("a"), 60).split(QLatin1Char(' ')));
    // Every page has its header and footer.
    EXPECT_EQ(text.count(QStringLiteral("Примечания к заказам")), pages->PageCount());
    for (int i = 1; i <= pages->PageCount(); ++i)
        EXPECT_TRUE(text.contains(QStringLiteral("Страница %1").arg(i))) << i;
}

TEST_F(StretchTest, GrownBandsPushTheNextOnesDownAndPartsStayAboveThePageFooter) {
    const auto pages = report.Prepare();
    const TRepPage& page = *report.Pages[0];
    const double footerTop = page.Height() - page.BottomMargin - 20;
    std::vector<const TRepView*> ids, notes;
    int longParts = 0;
    for (const auto& p : pages->Pages)
        for (const auto& v : p->Objects) {
            if (v->Name == QLatin1String("Id"))
                ids.push_back(v.get());
            if (v->Name == QLatin1String("Note"))
                notes.push_back(v.get());
            if (v->Name == QLatin1String("Long")) {
                ++longParts;
                EXPECT_LE(v->Top + v->Height, footerTop + 1e-6) << "a part reaches into the page footer";
                const auto& m = static_cast<const TRepMemoView&>(*v);
                // A part holds whole lines: what it is given fits its height.
                const TRepTextLayout layout = RepLayoutText(m, m.Text);
                EXPECT_LE(layout.HeightFor(int(layout.Lines.size())), m.Height + 1e-6);
            }
        }
    ASSERT_EQ(notes.size(), 4u);
    EXPECT_GT(longParts, 1);
    // Row 2 grew: its note and the band below it; the frame of the cell
    // beside it (not stretched) keeps its height, the next row follows the
    // grown one.
    EXPECT_DOUBLE_EQ(notes[0]->Height, 20);
    EXPECT_GT(notes[1]->Height, 40);
    EXPECT_DOUBLE_EQ(ids[1]->Height, 20);
    EXPECT_NEAR(notes[2]->Top, notes[1]->Top + notes[1]->Height, 1e-6);
    // Row 3's two words fit one line: no growth.
    EXPECT_DOUBLE_EQ(notes[2]->Height, 20);
}

TEST(StretchMarks, OnlyDocumentsThatUseThemAreWrittenInVersionTwo) {
    TRepReport plain;
    plain.LoadFromXml(QByteArray(R"(<tamsel-report version="1"><page><band type="master-header" height="20">
<memo name="M" width="10" height="10"><text>x</text></memo></band></page></tamsel-report>)"));
    EXPECT_TRUE(plain.SaveToXml().contains("<tamsel-report version=\"1\""));
    const TRepBand& b = *plain.Pages[0]->Bands[0];
    EXPECT_FALSE(b.RepeatHeader);
    EXPECT_TRUE(b.KeepWithData);
    EXPECT_FALSE(static_cast<const TRepMemoView&>(*b.Objects[0]).Stretch);

    for (int mark = 0; mark < 3; ++mark) {
        TRepReport r;
        r.LoadFromXml(plain.SaveToXml());
        TRepBand& band = *r.Pages[0]->Bands[0];
        if (mark == 0)
            static_cast<TRepMemoView&>(*band.Objects[0]).Stretch = true;
        else if (mark == 1)
            band.RepeatHeader = true;
        else
            band.KeepWithData = false;
        const QByteArray xml = r.SaveToXml();
        EXPECT_TRUE(xml.contains("<tamsel-report version=\"2\"")) << mark;
        TRepReport back;
        back.LoadFromXml(xml);
        const TRepBand& read = *back.Pages[0]->Bands[0];
        EXPECT_EQ(static_cast<const TRepMemoView&>(*read.Objects[0]).Stretch, mark == 0);
        EXPECT_EQ(read.RepeatHeader, mark == 1);
        EXPECT_EQ(read.KeepWithData, mark != 2);
    }
    // Prepared pages keep the memo's mark, so a saved preview draws it whole.
    TRepPreparedReport prepared;
    prepared.Pages.push_back(std::make_unique<TRepPreparedPage>());
    prepared.Pages[0]->Width = 400;
    prepared.Pages[0]->Height = 300;
    auto memo = std::make_unique<TRepMemoView>();
    memo->Stretch = true;
    prepared.Pages[0]->Objects.push_back(std::move(memo));
    const QByteArray saved = prepared.SaveToXml();
    EXPECT_TRUE(saved.contains("<tamsel-prepared-report version=\"2\""));
    EXPECT_TRUE(static_cast<const TRepMemoView&>(*TRepPreparedReport::LoadFromXml(saved)->Pages[0]->Objects[0]).Stretch);
}

} // namespace
