// Workbooks read back by other programs: xlrd (Debian's python3-xlrd, run
// with /usr/bin/python3) and libgsf's gsf. tools/setup installs both; a
// missing reader fails these tests.
#include "reports/xls/xlswriter.h"
#include "support/testfiles.h"
#include "xlsreaders.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace tamsel::reports::xls;
using tamsel::test::ReaderRun;
using tamsel::test::runReader;

namespace {

QString randomText(QRandomGenerator& random, int length) {
    static const QString pool = QStringLiteral(
        "abcdefghijklmnopqrstuvwxyzABCXYZ0123456789 ,.;-\nабвгдеёжзийклмнопрстуфхцчшщъыьэюя"
        "АБВГДЕЁЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯ€—№");
    QString s(length, Qt::Uninitialized);
    for (int i = 0; i < length; ++i)
        s[i] = pool[random.bounded(int(pool.size()))];
    return s;
}

// Two sheets: Cyrillic texts, a 5,000-character string, 3,000 strings of 1
// to 400 characters, numbers, a merged number, a custom fill colour, a bold
// font, a range without a value; the second sheet holds 1,100 merged ranges.
void fillWorkbook(TXLSWorkbook& wb) {
    QRandomGenerator random(4109);
    wb.SetUserName(QStringLiteral("Иванов Иван"));

    TXLSWorksheet& data = wb.AddSheet();
    data.SetName(QStringLiteral("Данные"));
    TXLSRange& greeting = data.Range(0, 0, 0, 0);
    greeting.SetValue(QStringLiteral("Привет, мир"));
    greeting.Font.Style = TXLSFont::fsBold;
    data.Range(0, 1, 0, 1).SetValue(randomText(random, 5000));
    for (int i = 0; i < 3000; ++i) {
        const int row = 2 + i;
        data.Range(1, row, 1, row).SetValue(randomText(random, 1 + random.bounded(400)));
        if (i % 3 == 0)
            data.Range(0, row, 0, row).SetValue(i);
        else
            data.Range(0, row, 0, row).SetValue(i * 1.25 - 700.0);
    }
    TXLSRange& merged = data.Range(3, 0, 5, 1);
    merged.SetValue(42.5);
    merged.HorzAlign = 2;
    TXLSRange& coloured = data.Range(3, 2, 3, 2);
    coloured.SetValue(QStringLiteral("цвет\r\nзаливки"));
    coloured.FillPattern = 17;
    coloured.FillColor = 0x563412;
    data.Range(3, 3, 3, 3).Borders[EdgeLeft].LineStyle = 1; // no value
    data.Row(0).Height = 30;
    data.Col(1).Width = 40 * 256;

    TXLSWorksheet& many = wb.AddSheet();
    for (int r = 0; r < 1100; ++r) {
        TXLSRange& range = many.Range(0, r, 2, r);
        if (r % 2)
            range.SetValue(QStringLiteral("строка %1").arg(r));
        else
            range.SetValue(r * 10);
    }
}

// The workbook, written once for both readers.
class XlsReaders : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        workbook = new TXLSWorkbook;
        fillWorkbook(*workbook);
        folder = new QTemporaryDir;
        file = folder->filePath(QStringLiteral("книга.xls"));
        TExcelWriter().Save(*workbook, file);
    }
    static void TearDownTestSuite() {
        delete workbook;
        delete folder;
    }
    static TXLSWorkbook* workbook;
    static QTemporaryDir* folder;
    static QString file;
};

TXLSWorkbook* XlsReaders::workbook = nullptr;
QTemporaryDir* XlsReaders::folder = nullptr;
QString XlsReaders::file;

TEST_F(XlsReaders, XlrdReadsEveryValueTypeAndMerge) {
    const TXLSWorkbook& wb = *workbook;
    const ReaderRun run =
        runReader(QStringLiteral("/usr/bin/python3"),
                  {tamsel::test::sourceDir() + "/tests/reports/xls/xlsdump.py", file},
                  QStringLiteral("python3-xlrd"));
    ASSERT_EQ(run.problem, QString()) << run.problem.toStdString();
    QJsonParseError error;
    const QJsonObject book = QJsonDocument::fromJson(run.out, &error).object();
    ASSERT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString();

    EXPECT_EQ(book["user_name"].toString(), wb.UserName());
    const QJsonArray sheets = book["sheets"].toArray();
    ASSERT_EQ(sheets.size(), wb.SheetCount());
    const QJsonArray xfs = book["xfs"].toArray();

    for (int s = 0; s < wb.SheetCount(); ++s) {
        const TXLSWorksheet& sheet = wb.Sheet(s);
        const QJsonObject got = sheets[s].toObject();
        EXPECT_EQ(got["name"].toString(), sheet.Name());

        QHash<QPair<int, int>, QJsonArray> cells;
        for (const QJsonValue& v : got["cells"].toArray()) {
            const QJsonArray cell = v.toArray();
            cells.insert({cell[0].toInt(), cell[1].toInt()}, cell);
        }
        qint64 valued = 0, area = 0;
        QList<QList<int>> merges;
        for (int i = 0; i < sheet.RangeCount(); ++i) {
            const TXLSRange& range = sheet.RangeAt(i);
            area += range.Rect().CellCount();
            if (!range.Rect().IsSingleCell())
                merges.append(
                    {range.FirstRow(), range.LastRow(), range.FirstCol(), range.LastCol()});
            const bool number = range.IsNumeric();
            if (!number && range.Text().isEmpty())
                continue;
            ++valued;
            const QJsonArray cell = cells.value({range.FirstRow(), range.FirstCol()});
            ASSERT_FALSE(cell.isEmpty()) << "sheet " << s << " row " << range.FirstRow()
                                         << " col " << range.FirstCol();
            if (number) {
                EXPECT_EQ(cell[2].toInt(), 2);
                EXPECT_EQ(cell[3].toDouble(), range.Value().toDouble());
            } else {
                EXPECT_EQ(cell[2].toInt(), 1);
                EXPECT_EQ(cell[3].toString(), range.Text()) << "row " << range.FirstRow();
            }
        }
        EXPECT_EQ(cells.size(), valued);
        EXPECT_EQ(got["blanks"].toInt(), area - valued);

        QList<QList<int>> gotMerges;
        for (const QJsonValue& v : got["merged"].toArray()) {
            QList<int> m;
            for (const QJsonValue& n : v.toArray())
                m.append(n.toInt());
            gotMerges.append(m);
        }
        EXPECT_EQ(gotMerges, merges);
    }
    EXPECT_EQ(sheets[1].toObject()["merged"].toArray().size(), 1100);

    // Formatting: the bold font, the custom fill, the merged number.
    const QJsonObject data = sheets[0].toObject();
    auto xfAt = [&](int row, int col) {
        for (const QJsonValue& v : data["cells"].toArray())
            if (v.toArray()[0].toInt() == row && v.toArray()[1].toInt() == col)
                return xfs[v.toArray()[4].toInt()].toArray();
        return QJsonArray();
    };
    EXPECT_EQ(xfAt(0, 0)[0].toInt(), 700);
    EXPECT_EQ(xfAt(1, 0)[0].toInt(), 400);
    EXPECT_EQ(xfAt(2, 3)[2].toInt(), 1);
    EXPECT_EQ(xfAt(2, 3)[3].toArray(), (QJsonArray{0x12, 0x34, 0x56}));
    EXPECT_EQ(xfAt(0, 3)[2].toInt(), 0);
}

// Characters beyond the 16-bit range take two units: wherever a record of
// the shared-string table ends, and wherever a name is cut to the length
// the format allows, no pair is split, and xlrd (which decodes each record
// on its own) reads every text as written.
TEST(XlsReadersWholeCharacters, NoRecordOrNameSplitsASurrogatePair) {
    const QString smile = QStringLiteral("\U0001F600");
    TXLSWorkbook wb;
    wb.SetUserName(QString(53, QLatin1Char('u')) + smile); // the user's record holds 54 units
    TXLSWorksheet& sheet = wb.AddSheet();
    sheet.SetName(QString(30, QLatin1Char('x')) + smile); // a sheet name holds 31
    EXPECT_EQ(sheet.Name(), QString(30, QLatin1Char('x')));
    // Two long strings, one unit apart, so that one of them has a pair
    // where the first record ends; then many short ones, so that later
    // records end at every kind of place.
    QStringList texts{smile.repeated(3000), QLatin1Char('a') + smile.repeated(3000)};
    for (int i = 0; i < 4000; ++i)
        texts << QString(i % 2, QLatin1Char('b')) + smile.repeated(1 + i % 5);
    for (int i = 0; i < texts.size(); ++i)
        sheet.Range(0, i, 0, i).SetValue(texts[i]);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("smiles.xls"));
    TExcelWriter().Save(wb, file);

    QString problem;
    const QJsonObject book = tamsel::test::xlrdDump(QStringLiteral("xlsdump.py"), file, problem);
    ASSERT_EQ(problem, QString()) << problem.toStdString();
    EXPECT_EQ(book["user_name"].toString(), QString(53, QLatin1Char('u')));
    const QJsonObject got = book["sheets"].toArray()[0].toObject();
    EXPECT_EQ(got["name"].toString(), QString(30, QLatin1Char('x')));
    QStringList read;
    for (const QJsonValue& v : got["cells"].toArray())
        read << v.toArray()[3].toString();
    EXPECT_TRUE(read == texts) << "xlrd read " << read.size() << " of " << texts.size() << " texts";
}

TEST_F(XlsReaders, GsfListsOneWorkbookStream) {
    const ReaderRun run =
        runReader(QStringLiteral("gsf"), {QStringLiteral("list"), file}, QStringLiteral("libgsf-bin"));
    ASSERT_EQ(run.problem, QString()) << run.problem.toStdString();
    QStringList streams;
    for (const QString& line : QString::fromUtf8(run.out).split('\n'))
        if (line.startsWith(QLatin1String("f ")))
            streams << line.section(' ', -1);
    EXPECT_EQ(streams, QStringList{"Workbook"}) << run.out.toStdString();
}

} // namespace
