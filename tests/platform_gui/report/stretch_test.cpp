// Stretched memos lose no text: a row's long note grows its band, a summary
// far longer than a page goes on over the next pages, and every word comes
// out of the PDF (read back with pdftotext) once and in order. A memo that
// is not stretched keeps its height beside a grown one. Every kind of band
// that can grow goes on over pages alike; a page header or footer, which
// belongs to its page, shows what fits there and marks the cut, and the
// text exports still write all of it.
#include "reptestsupport.h"

#include "platform/report/repcommon.h"
#include "platform/report/repexportfilters.h"
#include "platform/report/reprender.h"
#include "platform/report/reptemplate.h"

#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <cmath>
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

// The file an export of the pages writes, as text.
QString exported(const TRepPreparedReport& pages, TRepExportFilter& filter, const QString& file) {
    if (!RepExport(pages, filter, file))
        return QString();
    if (dynamic_cast<TRepPdfExport*>(&filter))
        return pdfText(file);
    QFile f(file);
    f.open(QIODevice::ReadOnly);
    return QString::fromUtf8(f.readAll());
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

// A band of every kind, each with its caption, in the order they come on
// the pages; the band of type stretched also holds the memo Long, stretched
// over the variable LONG. The datasets ROWS and ITEMS have a row each.
QString everyBand(const QString& stretched) {
    static const char* const bands[][2] = {
        {"page-header", "шапка страницы"}, {"report-title", "заголовок отчета"},
        {"master-header", "заголовок данных"}, {"group-header", "заголовок группы"},
        {"master-data", "строка"}, {"detail-header", "заголовок позиций"},
        {"detail-data", "позиция"}, {"detail-footer", "подвал позиций"},
        {"group-footer", "подвал группы"}, {"master-footer", "подвал данных"},
        {"report-summary", "итог отчета"}, {"page-footer", "страница [PAGE#]"},
    };
    QString xml = QStringLiteral("<tamsel-report version=\"2\"><page name=\"P\" paper=\"A4\">");
    int top = 0;
    for (const auto& band : bands) {
        const QString type = QLatin1String(band[0]);
        QString attrs;
        if (type == QLatin1String("master-data"))
            attrs = QStringLiteral(" dataset=\"TEST.ROWS\"");
        else if (type == QLatin1String("detail-data"))
            attrs = QStringLiteral(" dataset=\"TEST.ITEMS\"");
        else if (type == QLatin1String("group-header"))
            attrs = QStringLiteral(" condition=\"[ID]\"");
        xml += QStringLiteral("<band name=\"%1\" type=\"%1\" top=\"%2\" height=\"24\"%3>"
                              "<memo name=\"caption\" width=\"150\" height=\"24\"><text>%4</text></memo>")
                   .arg(type)
                   .arg(top)
                   .arg(attrs, QString::fromUtf8(band[1]));
        if (type == stretched)
            xml += QStringLiteral("<memo name=\"Long\" left=\"160\" width=\"140\" height=\"24\" stretch=\"true\">"
                                  "<frame sides=\"left top right bottom\"/><text>[LONG]</text></memo>");
        xml += QStringLiteral("</band>");
        top += 30;
    }
    return xml + QStringLiteral("</page></tamsel-report>");
}

// 16,002 characters: 5,334 words "AB".
QString abWords() { return QStringLiteral("AB ").repeated(5334); }

// The lines of a memo's text as the engine lays it out, without the blanks
// that end wrapped lines.
QStringList laidOutLines(const TRepMemoView& memo, const QString& text) {
    const TRepTextLayout layout = RepLayoutText(memo, text);
    QStringList out;
    for (const auto& [start, length] : layout.Lines)
        out << layout.Text.mid(start, length).trimmed();
    return out;
}

class StretchedBand : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        data = LoadTestDataSets(QStringLiteral("# dataset ROWS\nID\n1\n# dataset ITEMS\nN\n1\n"));
        report.LoadFromXml(everyBand(QLatin1String(GetParam())).toUtf8());
        report.Variables.Put(QStringLiteral("LONG"), abWords(), true);
    }

    std::vector<std::unique_ptr<TTableDataSet>> data;
    TRepReport report;
    QTemporaryDir dir;
};

// Every band that can grow carries a memo far longer than a page over as
// many pages as it takes: each line once and in order, below the page
// header of each page, no object beyond the page's printable area, the
// bands after it following its last part, and every word in the exports.
TEST_P(StretchedBand, GoesOnOverThePagesItNeedsAndLosesNoLine) {
    const auto pages = report.Prepare();
    const TRepPage& page = *report.Pages[0];
    const auto& memo = static_cast<const TRepMemoView&>(*report.FindView(QStringLiteral("Long")));
    const TRepTextLayout whole = RepLayoutText(memo, abWords());
    const QStringList lines = laidOutLines(memo, abWords());

    const double printable = page.Height() - page.TopMargin - page.BottomMargin;
    const int fewest = int(std::ceil(whole.HeightFor(int(lines.size())) / printable));
    ASSERT_GE(fewest, 10) << "the memo is not long enough for many pages";
    EXPECT_GE(pages->PageCount(), fewest);
    EXPECT_LE(pages->PageCount(), fewest + 2);

    QStringList placed, order;
    for (const auto& p : pages->Pages) {
        // Each page has its header at its top; on the first page it follows
        // a title that fits there, and a title that goes on starts below it.
        const bool belowTitle =
            p == pages->Pages.front() && QLatin1String(GetParam()) != QLatin1String("report-title");
        EXPECT_EQ(static_cast<const TRepMemoView&>(*p->Objects.at(belowTitle ? 1 : 0)).Text,
                  QStringLiteral("шапка страницы"));
        for (const auto& v : p->Objects) {
            EXPECT_GE(v->Top, page.TopMargin - 1e-6) << v->Name.toStdString();
            EXPECT_LE(v->Top + v->Height, page.Height() - page.BottomMargin + 1e-6) << v->Name.toStdString();
            const auto& m = static_cast<const TRepMemoView&>(*v);
            const QString name = v->Name == QLatin1String("Long") ? v->Name : m.Text;
            if (v->Name == QLatin1String("Long"))
                placed += laidOutLines(m, m.Text);
            const bool pageBand =
                name.startsWith(QStringLiteral("шапка")) || name.startsWith(QStringLiteral("страница"));
            if (!pageBand && (order.isEmpty() || order.back() != name))
                order << name;
        }
    }
    EXPECT_EQ(placed.size(), lines.size());
    EXPECT_TRUE(placed == lines) << "the parts do not hold the memo's lines once and in order";

    // The bands in their order, the memo's parts right after its band's caption.
    QStringList expected;
    for (const char* type : {"report-title", "master-header", "group-header", "master-data", "detail-header",
                             "detail-data", "detail-footer", "group-footer", "master-footer", "report-summary"}) {
        const TRepBand* band = report.FindBand(QLatin1String(type));
        expected << static_cast<const TRepMemoView&>(*band->FindObject(QStringLiteral("caption"))).Text;
        if (QLatin1String(type) == QLatin1String(GetParam()))
            expected << QStringLiteral("Long");
    }
    EXPECT_EQ(order, expected);

    TRepPdfExport pdf;
    EXPECT_EQ(exported(*pages, pdf, dir.filePath(QStringLiteral("r.pdf"))).count(QLatin1Char('A')), 5334);
    TRepTextExport text;
    EXPECT_EQ(exported(*pages, text, dir.filePath(QStringLiteral("r.txt"))).count(QStringLiteral("AB")), 5334);
}

INSTANTIATE_TEST_SUITE_P(EveryKind, StretchedBand,
                         ::testing::Values("report-title", "report-summary", "master-header", "group-header",
                                           "master-data", "detail-header", "detail-data", "detail-footer",
                                           "group-footer", "master-footer"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             QString name = QString::fromLatin1(info.param);
                             return name.replace(QLatin1Char('-'), QLatin1Char('_')).toStdString();
                         });

// A page header or footer belongs to its page: its stretched memo shows
// the lines the page leaves it, ends them with a mark where it is cut, and
// keeps its whole text, which the text exports write; the body still has
// its room and every band comes out.
TEST(StretchedPageBand, IsCutToItsPageWithAMarkAndKeepsItsText) {
    for (const char* type : {"page-header", "page-footer"}) {
        SCOPED_TRACE(type);
        const auto data = LoadTestDataSets(QStringLiteral("# dataset ROWS\nID\n1\n# dataset ITEMS\nN\n1\n"));
        TRepReport report;
        report.LoadFromXml(everyBand(QLatin1String(type)).toUtf8());
        report.Variables.Put(QStringLiteral("LONG"), abWords(), true);
        const auto pages = report.Prepare();
        const TRepPage& page = *report.Pages[0];
        ASSERT_EQ(pages->PageCount(), 1);
        const TRepPreparedPage& p = *pages->Pages[0];
        QStringList body;
        for (const auto& v : p.Objects) {
            EXPECT_GE(v->Top, page.TopMargin - 1e-6) << v->Name.toStdString();
            EXPECT_LE(v->Top + v->Height, page.Height() - page.BottomMargin + 1e-6) << v->Name.toStdString();
            const auto& m = static_cast<const TRepMemoView&>(*v);
            if (v->Name == QLatin1String("Long"))
                EXPECT_EQ(m.Text, abWords()) << "the memo does not keep its text";
            else
                body << m.Text;
        }
        EXPECT_TRUE(body.contains(QStringLiteral("итог отчета")));
        QTemporaryDir dir;
        TRepPdfExport pdf;
        const QString shown = exported(*pages, pdf, dir.filePath(QStringLiteral("r.pdf")));
        EXPECT_GT(shown.count(QLatin1Char('A')), 0);
        EXPECT_LT(shown.count(QLatin1Char('A')), 5334);
        EXPECT_EQ(shown.count(kRepCutMark), 1) << "the cut is not marked";
        TRepTextExport text;
        EXPECT_EQ(exported(*pages, text, dir.filePath(QStringLiteral("r.txt"))).count(QStringLiteral("AB")), 5334);
        TRepCsvExport csv;
        EXPECT_EQ(exported(*pages, csv, dir.filePath(QStringLiteral("r.csv"))).count(QStringLiteral("AB")), 5334);
    }
}

// A header marked to repeat goes on over pages whole where it comes; its
// copies at the top of the pages its rows go on to belong to those pages
// and are cut like a page header, leaving the rows their room.
TEST(StretchedRepeatedHeader, GoesOnWholeOnceAndIsCutWhereItRepeats) {
    QString rows = QStringLiteral("# dataset ROWS\nID\n");
    for (int i = 1; i <= 40; ++i)
        rows += QString::number(i) + QLatin1Char('\n');
    const auto data = LoadTestDataSets(rows + QStringLiteral("# dataset ITEMS\nN\n1\n"));
    TRepReport report;
    report.LoadFromXml(everyBand(QStringLiteral("master-header")).toUtf8());
    report.FindBand(QStringLiteral("master-header"))->RepeatHeader = true;
    report.Variables.Put(QStringLiteral("LONG"), abWords(), true);
    const auto pages = report.Prepare();
    const TRepPage& page = *report.Pages[0];
    const TRepMemoView& memo = static_cast<const TRepMemoView&>(*report.FindView(QStringLiteral("Long")));

    QStringList first;
    int rowsSeen = 0, repeats = 0;
    for (const auto& p : pages->Pages)
        for (const auto& v : p->Objects) {
            EXPECT_LE(v->Top + v->Height, page.Height() - page.BottomMargin + 1e-6) << v->Name.toStdString();
            const auto& m = static_cast<const TRepMemoView&>(*v);
            if (m.Text == QStringLiteral("строка"))
                ++rowsSeen;
            if (v->Name != QLatin1String("Long"))
                continue;
            if (rowsSeen == 0) {
                first += laidOutLines(m, m.Text);
            } else {
                ++repeats;
                EXPECT_EQ(m.Text, abWords());
                EXPECT_LE(v->Height, (page.Height() - page.TopMargin - page.BottomMargin) / 2);
            }
        }
    EXPECT_TRUE(first == laidOutLines(memo, abWords())) << "the header's first print lost lines";
    EXPECT_EQ(rowsSeen, 40);
    ASSERT_GT(repeats, 0);
    QTemporaryDir dir;
    TRepPdfExport pdf;
    EXPECT_EQ(exported(*pages, pdf, dir.filePath(QStringLiteral("r.pdf"))).count(kRepCutMark), repeats);
}

// A stretched memo that does not wrap grows by its lines only: a line wider
// than the memo is cut at its frame and ends with the mark, in the PDF
// (read back with pdftotext's word boxes) and on a page drawn for the
// screen, while the exports keep the whole text.
TEST(StretchedMemoWithoutWrapping, IsCutAtItsFrameWithAMarkAndKeepsItsText) {
    TRepReport report;
    report.LoadFromXml(QByteArray(R"(<tamsel-report version="2"><page name="P" paper="A4">
<band name="Title" type="report-title" top="0" height="24">
<memo name="Wide" width="700" height="24" stretch="true" wrap="false"><frame sides="left top right bottom"/><text>[LONG]</text></memo>
</band></page></tamsel-report>)"));
    const QString wide = QString(16000, QLatin1Char('A'));
    report.Variables.Put(QStringLiteral("LONG"), QStringLiteral("начало\n") + wide + QStringLiteral("\nконец"), true);
    const auto pages = report.Prepare();
    ASSERT_EQ(pages->PageCount(), 1);
    const TRepPreparedPage& page = *pages->Pages[0];
    const TRepView* memo = nullptr;
    for (const auto& v : page.Objects)
        if (v->Name == QLatin1String("Wide"))
            memo = v.get();
    ASSERT_TRUE(memo);
    const double right = memo->Left + memo->Width;
    ASSERT_LT(right, page.Width);

    QTemporaryDir dir;
    TRepPdfExport pdf;
    const QString file = dir.filePath(QStringLiteral("r.pdf"));
    ASSERT_TRUE(RepExport(*pages, pdf, file));
    QProcess boxes;
    boxes.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), file, QStringLiteral("-")});
    boxes.waitForFinished(60000);
    const QString words = QString::fromUtf8(boxes.readAllStandardOutput());
    const QRegularExpression word(QStringLiteral("<word xMin=\"([\\d.]+)\" yMin=\"[\\d.]+\" xMax=\"([\\d.]+)\"[^>]*>([^<]*)</word>"));
    QStringList seen;
    for (auto it = word.globalMatch(words); it.hasNext();) {
        const auto m = it.next();
        seen << m.captured(3);
        EXPECT_LE(m.captured(2).toDouble(), UnitsToPoints(right) + 0.5) << m.captured(3).left(20).toStdString();
    }
    ASSERT_EQ(seen.size(), 3) << words.toStdString();
    EXPECT_EQ(seen[0], QStringLiteral("начало"));
    EXPECT_TRUE(seen[1].startsWith(QStringLiteral("AAAA")) && seen[1].endsWith(kRepCutMark)) << seen[1].toStdString();
    EXPECT_EQ(seen[2], QStringLiteral("конец"));

    // Drawn for the screen: nothing right of the frame.
    const QImage img = RepPageImage(page, 96);
    for (int y = int(memo->Top) + 2; y < int(memo->Top + memo->Height) - 2; ++y)
        for (int x = int(std::ceil(right)) + 2; x < img.width(); ++x)
            ASSERT_EQ(img.pixel(x, y) & 0xffffff, 0xffffffu) << x << "," << y;

    TRepTextExport text;
    EXPECT_EQ(exported(*pages, text, dir.filePath(QStringLiteral("r.txt"))).count(QLatin1Char('A')), 16000);
    TRepCsvExport csv;
    EXPECT_TRUE(exported(*pages, csv, dir.filePath(QStringLiteral("r.csv"))).contains(wide));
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
