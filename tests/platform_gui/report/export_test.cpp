// The renderer and the export filters: the notification protocol, and each
// format read back by a real reader (pdftotext and pdfinfo for PDF, Python's
// csv and html.parser, Qt's image readers).
#include "reptestsupport.h"

#include "platform/report/repcommon.h"
#include "platform/report/repexportfilters.h"
#include "platform/report/repformat.h"
#include "platform/report/reprender.h"
#include "platform/report/reptemplate.h"
#include "support/devicefiles.h"
#include "support/testfiles.h"

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPdfWriter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

using namespace tamsel::report;
using namespace tamsel::test;

namespace {

// Starts the program with the given arguments, feeds it the input and returns its standard output
// decoded as UTF-8; standard error is not collected, so a reader that fails shows up as missing or
// short output in the caller's checks.
QString run(const QString& program, const QStringList& args, const QByteArray& input = {}) {
    QProcess p;
    p.start(program, args);
    p.write(input);
    // Closing the write channel gives the child end-of-input; a reader that reads standard input
    // would otherwise wait until the timeout below.
    p.closeWriteChannel();
    // Waits at most 30 seconds; whatever output was produced by then is returned.
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The rows a Python reader (readers/NAME) finds in a file.
QString readRows(const QString& reader, const QString& file) {
    // The script path and the file to read are passed as arguments; the tests compare its output
    // against lines whose cells are joined by '|', such as "1|Бумага|1 250,50".
    return run(QStringLiteral("/usr/bin/python3"),
               {sourceDir() + QStringLiteral("/tests/platform_gui/report/readers/") + reader, file});
}

// The "bands" golden template: twelve orders on two small pages.
class ExportTest : public ::testing::Test {
protected:
    // Builds the prepared report that every export test writes: separators first, then the data
    // sets, then the template is loaded and prepared.
    void SetUp() override {
        // Set before Prepare so the formatted amounts match the expected texts, such as "1 250,50"
        // with ',' as decimal and ' ' as thousand separator.
        RepFormatSettings().DecimalSeparator = QLatin1Char(',');
        RepFormatSettings().ThousandSeparator = QLatin1Char(' ');
        const QString base = sourceDir() + QStringLiteral("/tests/platform_gui/report/golden/bands");
        // Kept as a fixture member, so the loaded data sets live as long as the test and not just
        // during SetUp.
        data = LoadTestDataSets(readTextFile(base + QStringLiteral(".data")));
        TRepReport report;
        report.LoadFromFile(base + QStringLiteral(".xml"));
        prepared = report.Prepare();
        // A fatal assertion in SetUp stops the test body from running, so no test indexes a report
        // with the wrong number of pages.
        ASSERT_EQ(prepared->PageCount(), 2);
    }
    // Every output file goes into the temporary directory, which is removed with the fixture.
    QString file(const QString& name) const { return dir.filePath(name); }

    std::vector<std::unique_ptr<TTableDataSet>> data;
    std::unique_ptr<TRepPreparedReport> prepared;
    QTemporaryDir dir;
};

// Records every notification.
class TRecordingFilter : public TRepExportFilter {
public:
    // The filter under test writes "*.tst" files; all it writes is one byte per object it
    // receives.
    TRecordingFilter() : TRepExportFilter(QStringLiteral("Test (*.tst)"), QStringLiteral("*.tst")) {}
    // The returned value decides whether the export goes on; the tests below treat 1 as accepted
    // and 2 as refused.
    int ShowOptions() override {
        log << QStringLiteral("options");
        return options;
    }
    void BeginExport() override {
        TRepExportFilter::BeginExport();
        // Logged after the base call, so the entry shows whether the stream is already open when
        // BeginExport runs; the first test expects "open".
        log << QStringLiteral("begin export, stream %1").arg(Stream ? QStringLiteral("open") : QStringLiteral("none"));
    }
    void BeginPage(int index, const TRepPreparedPage& page) override {
        TRepExportFilter::BeginPage(index, page);
        log << QStringLiteral("begin page %1").arg(index);
        // Throwing TRepExportAbort here stops the export at that page; the default -1 never
        // matches a page index.
        if (abortAtPage == index)
            throw TRepExportAbort();
    }
    void AddObject(double x, double y, const TRepView& view) override {
        log << QStringLiteral("object %1 at %2,%3").arg(view.Name).arg(x).arg(y);
        // Writes to the stream so the exported file is not empty; this relies on Stream being set
        // for the whole time objects arrive.
        Stream->write("x");
    }
    void EndPage() override { log << QStringLiteral("end page"); }
    void EndExport() override { log << QStringLiteral("end export"); }
    QStringList log;
    int options = 1;
    int abortAtPage = -1;
};

TEST_F(ExportTest, FiltersAreToldEverythingInOrder) {
    TRecordingFilter filter;
    // Constructing a filter is expected to register it in the shared list of export filters.
    EXPECT_TRUE(RepExportFilters().contains(&filter));
    QStringList after;
    filter.OnAfterExport = [&](const QString& f) { after << f; };
    // Hidden objects are not handed on.
    prepared->Pages[1]->Objects.back()->Visible = false;
    ASSERT_TRUE(RepExport(*prepared, filter, file(QStringLiteral("a.tst"))));
    // The first four entries fix the order: options before the export begins, the export before
    // the first page, and the page before its first object.
    EXPECT_EQ(filter.log.mid(0, 4), QStringList({QStringLiteral("options"), QStringLiteral("begin export, stream open"),
                                                 QStringLiteral("begin page 0"),
                                                 QStringLiteral("object TitleMemo at 10,10")}));
    // One "end page" for each of the two pages.
    EXPECT_EQ(filter.log.count(QStringLiteral("end page")), 2);
    EXPECT_EQ(filter.log.last(), QStringLiteral("end export"));
    EXPECT_EQ(filter.log.count(QStringLiteral("object PageSum at 10,270")), 1);
    EXPECT_EQ(after, QStringList({file(QStringLiteral("a.tst"))}));
    EXPECT_TRUE(QFile::exists(file(QStringLiteral("a.tst"))));
    // After the export the filter no longer holds a stream.
    EXPECT_EQ(filter.Stream, nullptr);

    // Cancelled before, refused options, aborted on a page: no file, no after-export.
    const struct {
        bool cancelBefore;
        int options;
        int abortAt;
        bool cancelFlag;
    } cases[] = {{true, 1, -1, false}, {false, 2, -1, false}, {false, 1, 1, false}, {false, 1, -1, true}};
    int n = 0;
    for (const auto& c : cases) {
        TRecordingFilter f;
        f.options = c.options;
        f.abortAtPage = c.abortAt;
        f.OnBeforeExport = [&](const QString&, bool& cancel) {
            cancel = c.cancelBefore;
            f.Cancel = c.cancelFlag; // BeginExport clears it again
        };
        bool called = false;
        f.OnAfterExport = [&](const QString&) { called = true; };
        // Each run gets its own name, c0 to c3, so a file left by one case cannot satisfy another
        // case's existence check.
        const QString name = file(QStringLiteral("c%1.tst").arg(n++));
        const bool written = RepExport(*prepared, f, name);
        EXPECT_EQ(written, !c.cancelBefore && c.options == 1 && c.abortAt < 0);
        // The after-export hook fires exactly when a file was written.
        EXPECT_EQ(called, written);
        EXPECT_EQ(QFile::exists(name), written);
    }
    // A filter's error ends the export without a file and reaches the caller.
    struct TFailing : TRecordingFilter {
        // An ERepError thrown while a page ends must leave RepExport as that same exception type,
        // and no file may remain.
        void EndPage() override { throw ERepError(QStringLiteral("disk full")); }
    } failing;
    EXPECT_THROW(RepExport(*prepared, failing, file(QStringLiteral("f.tst"))), ERepError);
    EXPECT_FALSE(QFile::exists(file(QStringLiteral("f.tst"))));
}

TEST_F(ExportTest, PdfHoldsEveryRowAndPage) {
    TRepPdfExport pdf;
    ASSERT_TRUE(RepExport(*prepared, pdf, file(QStringLiteral("r.pdf"))));
    const QString info = run(QStringLiteral("pdfinfo"), {file(QStringLiteral("r.pdf"))});
    // pdfinfo reports the page count in a "Pages:" line followed by spaces.
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+2")))) << info.toStdString();
    // 400 x 300 units are 300 x 225 points.
    EXPECT_TRUE(info.contains(QStringLiteral("300 x 225 pts"))) << info.toStdString();
    // -layout keeps the words of one printed line together, so whole phrases such as the totals
    // line can be found; "-" sends the text to standard output.
    const QString text = run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), file(QStringLiteral("r.pdf")), QStringLiteral("-")});
    for (const char* s : {"Заказы за март", "Страница 1 из 2", "Страница 2 из 2", "Бумага", "1 250,50", "Степлер",
                          "Итого: 6042,75 (12 строк) = 6 042,75", "На странице: 3142,75", "Всего: 12085,5"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(s))) << s << "\n" << text.toStdString();
}

TEST_F(ExportTest, CsvRowsReadBackWithPythonsReader) {
    TRepCsvExport csv;
    ASSERT_TRUE(RepExport(*prepared, csv, file(QStringLiteral("r.csv"))));
    const QString rows = readRows(QStringLiteral("csv_rows.py"), file(QStringLiteral("r.csv")));
    const QStringList lines = rows.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // Checked before indexing, so the at() calls below never run past the end of the list.
    ASSERT_GE(lines.size(), 17);
    EXPECT_EQ(lines.at(0), QStringLiteral("Заказы за март"));
    EXPECT_EQ(lines.at(1), QStringLiteral("Страница 1 из 2"));
    EXPECT_EQ(lines.at(3), QStringLiteral("1|Бумага|1 250,50"));
    EXPECT_EQ(lines.at(13), QStringLiteral("На странице: 3142,75"));
    EXPECT_TRUE(lines.contains(QStringLiteral("12|Степлер|400,00")));
}

TEST_F(ExportTest, TextPlacesCellsInColumns) {
    TRepTextExport text;
    ASSERT_TRUE(RepExport(*prepared, text, file(QStringLiteral("r.txt"))));
    const QString all = readTextFile(file(QStringLiteral("r.txt")));
    // One form feed for each of the two pages.
    EXPECT_EQ(all.count(QLatin1Char('\f')), 2);
    const QStringList lines = all.split(QLatin1Char('\n'));
    // Number at column 0, name at column 30/8 = 4, amount right-aligned in 150/8 = 19 columns from 230/8 = 29.
    EXPECT_EQ(lines.at(3), QStringLiteral("1   Бумага") + QString(29 - 10, QLatin1Char(' ')) + QString(19 - 8, QLatin1Char(' ')) + QStringLiteral("1 250,50"));
}

TEST_F(ExportTest, HtmlTablesReadBackWithPythonsParser) {
    TRepHtmlExport html;
    ASSERT_TRUE(RepExport(*prepared, html, file(QStringLiteral("r.html"))));
    const QString rows = readRows(QStringLiteral("html_rows.py"), file(QStringLiteral("r.html")));
    const QStringList lines = rows.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_GE(lines.size(), 17);
    EXPECT_EQ(lines.at(3), QStringLiteral("1|Бумага|1 250,50"));
    EXPECT_TRUE(lines.contains(QStringLiteral("Итого: 6042,75 (12 строк) = 6 042,75")));
}

TEST_F(ExportTest, RtfIsOneBalancedDocument) {
    TRepRtfExport rtf;
    ASSERT_TRUE(RepExport(*prepared, rtf, file(QStringLiteral("r.rtf"))));
    const QString doc = readTextFile(file(QStringLiteral("r.rtf")));
    EXPECT_TRUE(doc.startsWith(QStringLiteral("{\\rtf1")));
    // The counts of opening and closing braces must match for the groups to balance.
    EXPECT_EQ(doc.count(QLatin1Char('{')), doc.count(QLatin1Char('}')));
    // Two pages give one page break between them.
    EXPECT_EQ(doc.count(QStringLiteral("\\page")), 1);
    EXPECT_EQ(doc.count(QStringLiteral("\\row")), 20);
    // "Бумага" as Unicode escapes.
    EXPECT_TRUE(doc.contains(QStringLiteral("\\u1041?\\u1091?\\u1084?\\u1072?\\u1075?\\u1072?")));
}

TEST_F(ExportTest, ImagesOnePerPage) {
    TRepImageExport png(QStringLiteral("Рисунок PNG (*.png)"), QStringLiteral("*.png"), "PNG");
    // At 96 dpi one unit is one pixel, so the 400 x 300 page gives 400 x 300 pixels.
    png.Dpi = 96;
    ASSERT_TRUE(RepExport(*prepared, png, file(QStringLiteral("r.png"))));
    const QImage first(file(QStringLiteral("r.png")));
    // Only the first page keeps the given name; the second page is expected under the name with
    // "_2" added before the extension.
    const QImage second(file(QStringLiteral("r_2.png")));
    EXPECT_EQ(first.size(), QSize(400, 300));
    EXPECT_EQ(second.size(), QSize(400, 300));
    TRepImageExport jpeg(QStringLiteral("Рисунок JPEG (*.jpg)"), QStringLiteral("*.jpg"), "JPG");
    ASSERT_TRUE(RepExport(*prepared, jpeg, file(QStringLiteral("r.jpg"))));
    // With no Dpi set, the filter uses its own 150 dpi: 400 × 150 / 96 = 625 and 300 × 150 / 96 =
    // 468.75, read back as 469.
    EXPECT_EQ(QImage(file(QStringLiteral("r.jpg"))).size(), QSize(625, 469));
}

// Every export, and the prepared report and the template saved as files,
// fails when the file cannot take what is written, with the file's name and
// the system's reason; a device stays a device and nothing reports success.
TEST_F(ExportTest, WritesTheSystemRefusesFailWithTheFileAndTheReason) {
    // The first target; it is checked again at the end to still be a character device after every
    // write attempt.
    const QString full = fullDevice(dir.path());
    TRepPdfExport pdf;
    TRepCsvExport csv;
    TRepTextExport text;
    TRepHtmlExport html;
    TRepRtfExport rtf;
    TRepImageExport png(QStringLiteral("Рисунок PNG (*.png)"), QStringLiteral("*.png"), "PNG");
    // A low resolution keeps the page images small, since the writes are expected to fail anyway.
    png.Dpi = 24;
    TRepReport report;
    report.LoadFromFile(sourceDir() + QStringLiteral("/tests/platform_gui/report/golden/bands.xml"));
    const struct {
        QString name;
        QString reason;
    } targets[] = {{full, QStringLiteral("На диске не осталось места")},
                   {QStringLiteral("/sys/tamsel-refused"), QStringLiteral("Отказано в доступе")}};
    TRepExportFilter* const filters[] = {&pdf, &csv, &text, &html, &rtf, &png};
    for (const auto& t : targets) {
        // The expected message, for example "Не удалось записать файл /sys/tamsel-refused:
        // Отказано в доступе".
        const QString expected = QStringLiteral("Не удалось записать файл %1: %2").arg(t.name, t.reason);
        for (TRepExportFilter* filter : filters) {
            // Labels every failure with the filter's extension and the target, since one loop
            // covers six filters and two targets.
            SCOPED_TRACE((filter->Extension + QLatin1Char(' ') + t.name).toStdString());
            bool after = false;
            filter->OnAfterExport = [&](const QString&) { after = true; };
            try {
                RepExport(*prepared, *filter, t.name);
                // Reached only when RepExport returns instead of throwing.
                ADD_FAILURE() << "no error";
            } catch (const ERepError& e) {
                EXPECT_EQ(e.message(), expected);
            }
            EXPECT_FALSE(after);
            // The hook captures the loop-local flag by reference, so it is cleared before that
            // flag goes out of scope.
            filter->OnAfterExport = nullptr;
        }
        // The prepared report and the template, saved to the same targets, must fail with the same
        // message as the exports.
        const std::function<void()> saves[] = {[&] { prepared->SaveToFile(t.name); },
                                               [&] { report.SaveToFile(t.name); }};
        for (const auto& save : saves) {
            try {
                save();
                ADD_FAILURE() << "no error for " << t.name.toStdString();
            } catch (const ERepError& e) {
                EXPECT_EQ(e.message(), expected);
            }
        }
    }
    // The failed writes must not have replaced either device with a regular file.
    EXPECT_TRUE(isCharDevice(full));
    EXPECT_TRUE(isCharDevice(QStringLiteral("/dev/full")));
}

// The zlib level mark (0 fastest .. 3 best) of a PNG file's first IDAT
// chunk; -1 when the file has none.
int pngZlibLevel(const QByteArray& png) {
    // Starts after the 8-byte PNG signature; each chunk has a 4-byte big-endian length, a 4-byte
    // type, the data and a 4-byte CRC, which is why the loop advances by 12 plus the length.
    for (qsizetype at = 8; at + 12 <= png.size();) {
        const quint32 length = (quint32(quint8(png[at])) << 24) | (quint32(quint8(png[at + 1])) << 16) |
                               (quint32(quint8(png[at + 2])) << 8) | quint32(quint8(png[at + 3]));
        // The IDAT data starts at at + 8 with the zlib CMF byte; the FLG byte at at + 9 carries
        // the level in its top two bits. A length of at least 2 ensures both bytes lie inside the
        // chunk.
        if (png.mid(at + 4, 4) == "IDAT" && length >= 2)
            return quint8(png[at + 9]) >> 6;
        at += 12 + qsizetype(length);
    }
    return -1;
}

// An A4 page of a few lines of text exported at the filter's own 150 dpi:
// the PNG is compressed (the JPEG quality must not reach its writer) and
// reads back as the page drawn.
TEST(RepExportImage, PngPagesAreCompressedAndReadBackAsDrawn) {
    TRepPreparedReport report;
    auto page = std::make_unique<TRepPreparedPage>();
    // At 96 units per inch, 793.7 x 1122.5 is an A4 page of 210 x 297 mm.
    page->Width = 793.7;
    page->Height = 1122.5;
    // Forty framed memos 24 units apart; the last starts at 40 + 39 × 24 = 976 and ends at 996,
    // inside the page.
    for (int line = 0; line < 40; ++line) {
        auto memo = std::make_unique<TRepMemoView>();
        memo->Left = 40;
        memo->Top = 40 + line * 24;
        memo->Width = 700;
        memo->Height = 20;
        memo->Frame.Sides = frAll;
        memo->Text = QStringLiteral("Строка %1: бумага офисная А4, пачка, 1 250,00").arg(line + 1);
        page->Objects.push_back(std::move(memo));
    }
    report.Pages.push_back(std::move(page));
    QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("a4.png"));
    TRepImageExport png(QStringLiteral("Рисунок PNG (*.png)"), QStringLiteral("*.png"), "PNG");
    ASSERT_TRUE(RepExport(report, png, name));
    QFile file(name);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    const QImage read = QImage::fromData(bytes, "PNG");
    // 793.7 × 150 / 96 ≈ 1240.2 and 1122.5 × 150 / 96 ≈ 1753.9, read back as 1241 x 1754.
    ASSERT_EQ(read.size(), QSize(1241, 1754));
    const qint64 raw = qint64(read.width()) * read.height() * 3;
    // raw is the size of the pixels as plain RGB; the file must come in under a twentieth of that.
    EXPECT_LT(bytes.size(), raw / 20) << bytes.size() << " bytes for " << raw << " bytes of pixels";
    EXPECT_GE(pngZlibLevel(bytes), 1) << "stored with zlib level 0";
    const QImage drawn = RepPageImage(*report.Pages[0], 150);
    // The image is compared with the page rendered directly at the same 150 dpi; both are
    // converted to one format so only the pixels are compared.
    EXPECT_EQ(read.convertToFormat(QImage::Format_RGB32), drawn.convertToFormat(QImage::Format_RGB32));

    // JPEG keeps its quality: a lower one gives a smaller file.
    auto jpegSize = [&](int quality) {
        TRepImageExport jpeg(QStringLiteral("Рисунок JPEG (*.jpg)"), QStringLiteral("*.jpg"), "JPG");
        jpeg.Quality = quality;
        // One file for each quality, so the two files being compared exist side by side.
        const QString jpg = dir.filePath(QStringLiteral("q%1.jpg").arg(quality));
        EXPECT_TRUE(RepExport(report, jpeg, jpg));
        EXPECT_FALSE(QImage(jpg).isNull());
        return QFileInfo(jpg).size();
    };
    EXPECT_LT(jpegSize(20), jpegSize(95));
}

TEST_F(ExportTest, PrintingRepeatsPagesCollatedOrNot) {
    for (const bool collate : {true, false}) {
        const QString name = file(collate ? QStringLiteral("c.pdf") : QStringLiteral("n.pdf"));
        {
            QPdfWriter writer(name);
            // Prints two copies; the enclosing block destroys the writer before pdftotext reads
            // the file.
            RepPrintPages(writer, *prepared, 2, collate);
        }
        QStringList order;
        // Two copies of two pages give four printed pages; a page whose text lacks "Страница 1"
        // counts as page 2.
        for (int page = 1; page <= 4; ++page) {
            const QString text = run(QStringLiteral("pdftotext"), {QStringLiteral("-f"), QString::number(page), QStringLiteral("-l"),
                                                             QString::number(page), name, QStringLiteral("-")});
            order << (text.contains(QStringLiteral("Страница 1")) ? QStringLiteral("1") : QStringLiteral("2"));
        }
        // Collated copies run 1212, uncollated ones repeat each page: 1122.
        EXPECT_EQ(order.join(QString()), collate ? QStringLiteral("1212") : QStringLiteral("1122"));
    }
}

// A memo whose height shows one line of three: the table exports write all
// three, but for the lines the program's rule keeps out of print.
TEST(RepExportText, TableExportsWriteEveryPrintedLineWhateverTheMemoShows) {
    TRepPreparedReport report;
    report.Pages.push_back(std::make_unique<TRepPreparedPage>());
    TRepPreparedPage& page = *report.Pages[0];
    page.Width = 600;
    page.Height = 400;
    auto add = [&](double top, const QString& text) {
        auto memo = std::make_unique<TRepMemoView>();
        // The name is taken from the top position, so the two memos are M10 and M40.
        memo->Name = QStringLiteral("M%1").arg(top);
        memo->Top = top;
        memo->Width = 160;
        memo->Height = 18;
        memo->Text = text;
        page.Objects.push_back(std::move(memo));
    };
    add(10, QStringLiteral("первая\nвторая\nтретья строка, длинная: из слов, которые в колонку не влезут никак"));
    add(40, QStringLiteral("показано\n#скрыто\nтоже скрыто"));
    // The rule returns the index of the first line starting with '#', or -1 when there is none.
    // The second memo gives 1, so only "показано" is printed; the first gives -1, so all three of
    // its lines are printed. The rule in place before is kept and restored at the end.
    const TRepUnprintedLinesRule previous = SetRepUnprintedLinesRule([](const QString& text) {
        const QStringList lines = RepTextLines(text);
        for (int i = 0; i < lines.size(); ++i)
            if (lines.at(i).startsWith(QLatin1Char('#')))
                return i;
        return -1;
    });
    QTemporaryDir dir;
    TRepCsvExport csv;
    ASSERT_TRUE(RepExport(report, csv, dir.filePath(QStringLiteral("r.csv"))));
    // Every printed line of both memos arrives as its own row, though each memo is only tall
    // enough to show one line.
    EXPECT_EQ(readRows(QStringLiteral("csv_rows.py"), dir.filePath(QStringLiteral("r.csv"))),
              QStringLiteral("первая\nвторая\nтретья строка, длинная: из слов, которые в колонку не влезут никак\n"
                             "показано\n"));
    TRepHtmlExport html;
    ASSERT_TRUE(RepExport(report, html, dir.filePath(QStringLiteral("r.html"))));
    const QString htmlRows = readRows(QStringLiteral("html_rows.py"), dir.filePath(QStringLiteral("r.html")));
    EXPECT_TRUE(htmlRows.contains(QStringLiteral("третья строка, длинная: из слов, которые в колонку не влезут никак")))
        << htmlRows.toStdString();
    // Neither line after the '#' line reaches the HTML.
    EXPECT_FALSE(htmlRows.contains(QStringLiteral("скрыто")));
    // Text: a row as tall as its cell's lines, each wrapped to the cell's
    // 160 / 8 = 20 columns; no word lost.
    TRepTextExport text;
    ASSERT_TRUE(RepExport(report, text, dir.filePath(QStringLiteral("r.txt"))));
    const QStringList lines = readTextFile(dir.filePath(QStringLiteral("r.txt"))).split(QLatin1Char('\n'));
    // Wrapping to 20 columns: "третья строка," is 14 characters and adding " длинная:" would make
    // 23, so it wraps there; "которые в колонку не" fills exactly 20.
    EXPECT_EQ(lines.mid(0, 7), QStringList({"первая", "вторая", "третья строка,", "длинная: из слов,", "которые в колонку не",
                                            "влезут никак", "показано"}));
    for (const QString& line : lines.mid(0, 7))
        EXPECT_LE(line.size(), 20);
    SetRepUnprintedLinesRule(previous);
}

// The text export cuts a cell's lines to its width between whole
// characters: an emoji (a surrogate pair) or a letter with its combining
// mark is one column and is never split, so every character arrives whole
// and no "?" stands in for a half. A memo 100 wide is 13 columns.
TEST(RepExportText, LinesAreCutBetweenWholeCharacters) {
    // One character on screen but two UTF-16 units; a cut between the two units would lose it.
    const QString smile = QStringLiteral("\U0001F600");
    const QString accented = QStringLiteral("e\u0301"); // e and a combining acute accent
    const struct {
        const char* name;
        QString text;
        TRepHAlign align;
        QStringList lines;
    } cases[] = {
        {"seven emoji fit", smile.repeated(7), TRepHAlign::Left, {smile.repeated(7)}},
        {"thirty emoji", smile.repeated(30), TRepHAlign::Left, {smile.repeated(13), smile.repeated(13), smile.repeated(4)}},
        {"combining marks", accented.repeated(20), TRepHAlign::Left, {accented.repeated(13), accented.repeated(7)}},
        {"words of emoji", smile.repeated(3) + u' ' + smile.repeated(5) + u' ' + smile.repeated(6), TRepHAlign::Left,
         {smile.repeated(3) + u' ' + smile.repeated(5), smile.repeated(6)}},
        {"right-aligned", smile.repeated(2), TRepHAlign::Right, {QString(11, u' ') + smile.repeated(2)}},
        {"centred", accented.repeated(3), TRepHAlign::Center, {QString(5, u' ') + accented.repeated(3)}},
    };
    QTemporaryDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TRepPreparedReport report;
        report.Pages.push_back(std::make_unique<TRepPreparedPage>());
        report.Pages[0]->Width = 600;
        report.Pages[0]->Height = 400;
        auto memo = std::make_unique<TRepMemoView>();
        memo->Width = 100;
        memo->Height = 18;
        memo->HAlign = c.align;
        memo->Text = c.text;
        report.Pages[0]->Objects.push_back(std::move(memo));
        TRepTextExport text;
        const QString name = dir.filePath(QStringLiteral("r.txt"));
        ASSERT_TRUE(RepExport(report, text, name));
        QFile f(name);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        // None of these characters has a '?' byte in its UTF-8 encoding, so any '?' in the file is
        // a replacement.
        EXPECT_FALSE(bytes.contains('?')) << "a character was split";
        const QString all = QString::fromUtf8(bytes);
        // fromUtf8 turns invalid byte sequences into U+FFFD.
        EXPECT_FALSE(all.contains(QChar(0xFFFD))) << "the file is not UTF-8";
        // Everything before the first form feed is the single page: the expected lines joined by
        // newlines, with a trailing newline.
        EXPECT_EQ(all.section(QLatin1Char('\f'), 0, 0), c.lines.join(QLatin1Char('\n')) + QLatin1Char('\n'));
    }
}

TEST(RepRender, MemosAreFilledFramedAndClipped) {
    TRepPreparedPage page;
    page.Width = 200;
    page.Height = 100;
    auto memo = std::make_unique<TRepMemoView>();
    memo->Left = 10;
    memo->Top = 10;
    memo->Width = 100;
    memo->Height = 20;
    // Colours are ARGB values; the checks below mask off the alpha byte.
    memo->FillColor = 0xffffff00;
    memo->Frame = TRepFrame{frAll, 0xffff0000, 2};
    // Mixed line endings: CRLF, CR and LF each end one line, giving four lines.
    memo->Text = QStringLiteral("one\r\ntwo\rthree\nfour");
    memo->Font.Size = 10;
    const TRepMemoView& m = *memo;
    page.Objects.push_back(std::move(memo));
    auto hidden = std::make_unique<TRepRectView>();
    hidden->Left = 150;
    hidden->Top = 50;
    hidden->Width = hidden->Height = 20;
    hidden->FillColor = 0xff0000ff;
    hidden->Visible = false;
    page.Objects.push_back(std::move(hidden));

    EXPECT_EQ(RepTextLines(m.Text), QStringList({"one", "two", "three", "four"}));
    // A 20-unit-high memo with a 10-point font shows only the first of its four lines.
    EXPECT_EQ(RepVisibleLines(m), QStringList({"one"}));
    // At 96 dpi units are pixels, so the memo spans x 10 to 110 and y 10 to 30, and the hidden
    // rectangle spans 150 to 170 and 50 to 70.
    const QImage img = RepPageImage(page, 96);
    EXPECT_EQ(img.pixel(60, 20) & 0xffffff, 0xffff00u) << "fill";
    // x = 10 is the memo's left edge, where the 2-wide red frame is drawn.
    EXPECT_EQ(img.pixel(10, 20) & 0xffffff, 0xff0000u) << "left side of the frame";
    EXPECT_EQ(img.pixel(160, 60) & 0xffffff, 0xffffffu) << "hidden objects are not drawn";
    // Nothing of the later lines below the memo.
    for (int y = 32; y < 60; ++y)
        for (int x = 10; x < 110; ++x)
            ASSERT_EQ(img.pixel(x, y) & 0xffffff, 0xffffffu) << x << "," << y;
}

} // namespace
