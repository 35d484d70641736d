// Template and prepared-report documents: what is written reads back the
// same, object records survive byte for byte, and foreign or damaged input
// is refused with a clear error.
#include "reptestsupport.h"

#include "platform/report/repcommon.h"
#include "platform/report/reptemplate.h"
#include "support/testfiles.h"

#include <QBuffer>
#include <QDate>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace tamsel::report;
using namespace tamsel::test;

namespace {

// Encodes a 4x4 image filled with one colour as PNG bytes in memory. fill() gives both of its
// pictures the bytes of the same call pattern, so the template test can expect one stored image
// entry shared by both.
QByteArray pngBytes(QRgb color) {
    QImage img(4, 4, QImage::Format_RGB32);
    img.fill(color);
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "PNG");
    return bytes;
}

// A report using every kind of object and attribute.
void fill(TRepReport& r) {
    // A Cyrillic title checks that non-ASCII text survives the write and the reread byte for byte.
    r.Title = QStringLiteral("Всё сразу");
    r.Copies = 2;
    // A name that starts with a space and holds an empty value. The designer's dictionary test
    // shows such an entry as a category heading, so the round trip must keep the space.
    r.Variables.Set(QStringLiteral(" Категория"), QString());
    // Quotes and a carriage return inside a string value must come back unchanged, because the
    // reloaded Variables are compared for equality with these.
    r.Variables.Set(QStringLiteral("TEXT"), QStringLiteral("'a\rb'"));
    // One value of each kind follows (double, qint64, a leap-day date, a null variant), so the
    // written form must keep each type apart on reread.
    r.Variables.Set(QStringLiteral("NUM"), 2.5);
    r.Variables.Set(QStringLiteral("INT"), qint64(7));
    r.Variables.Set(QStringLiteral("DAY"), QDate(2024, 2, 29));
    r.Variables.Set(QStringLiteral("NOTHING"), QVariant());
    // This value is set with SetLiteral rather than Set. The Variables equality check after reload
    // covers it together with the others.
    r.Variables.SetLiteral(QStringLiteral("LIT"), QStringLiteral("x + y"));
    auto page = std::make_unique<TRepPage>();
    page->Name = QStringLiteral("Page1");
    // Landscape is checked after reload: the reread page's Width() must equal the original
    // PaperHeight.
    page->Orientation = TRepOrientation::Landscape;
    page->LeftMargin = 12.5;
    auto band = std::make_unique<TRepBand>();
    band->Name = QStringLiteral("Data1");
    band->Type = TRepBandType::MasterData;
    band->Height = 40;
    band->DataSet = QStringLiteral("IMPORT.ORDERS_SCRIPT");
    auto memo = std::make_unique<TRepMemoView>();
    memo->Name = QStringLiteral("Memo1");
    // Fractional positions and sizes (1.25 here, 12.5 elsewhere) check that non-integer numbers
    // are written and read without loss.
    memo->Left = 1.25;
    memo->Width = 100;
    memo->Height = 20;
    // A lone half of a surrogate pair, then a whole pair.
    memo->Text = QStringLiteral("Line 1\nLine\r2 [X] <&> \"q\"\x01") + QChar(0xD800) + QStringLiteral("x") +
                 QChar(0xD83D) + QChar(0xDE00);
    // Every font attribute is set away from its default, so a field the writer or reader drops
    // shows up as a difference in the re-saved XML.
    memo->Font.Family = QStringLiteral("DejaVu Serif");
    memo->Font.Size = 12.5;
    memo->Font.Bold = memo->Font.Italic = memo->Font.Underline = memo->Font.StrikeOut = true;
    memo->Font.Color = 0xff123456;
    memo->HAlign = TRepHAlign::Justify;
    memo->VAlign = TRepVAlign::Bottom;
    memo->WordWrap = false;
    memo->FillColor = 0xffffff00;
    // A frame with only the left and bottom sides, its own colour and a fractional width.
    memo->Frame = TRepFrame{frLeft | frBottom, 0xffff0000, 2.5};
    // The prepared-report test sets this back to true, so that the memo appears on the prepared
    // page.
    memo->Visible = false;
    band->Objects.push_back(std::move(memo));
    auto line = std::make_unique<TRepLineView>();
    line->Name = QStringLiteral("Line1");
    line->Width = 100;
    // A line with a negative height. The byte-for-byte re-save in the template test requires the
    // value to read back as written.
    line->Height = -3;
    line->Frame.Width = 3;
    band->Objects.push_back(std::move(line));
    // Two pictures with identical image bytes that differ only in KeepAspect: Pic0 keeps the
    // aspect and Pic1 does not.
    for (int i = 0; i < 2; ++i) {
        auto pic = std::make_unique<TRepPictureView>();
        pic->Name = QStringLiteral("Pic%1").arg(i);
        pic->ImageData = pngBytes(0xff00ff00);
        pic->KeepAspect = i == 0;
        band->Objects.push_back(std::move(pic));
    }
    auto check = std::make_unique<TRepCheckBoxView>();
    check->Name = QStringLiteral("Check1");
    check->Expression = QStringLiteral("[PAID] = 1");
    check->CheckColor = 0xff0000ff;
    band->Objects.push_back(std::move(check));
    // A rectangle left entirely at its defaults, with no name, is written and read too.
    band->Objects.push_back(std::make_unique<TRepRectView>());
    page->Bands.push_back(std::move(band));
    r.Pages.push_back(std::move(page));
}

// Re-saving the reloaded report must give the same bytes as the first save. Any attribute that is
// read differently, or dropped, then breaks this test.
TEST(RepXml, TemplateReadsBackAsWritten) {
    TRepReport a;
    fill(a);
    const QByteArray xml = a.SaveToXml();
    // Both pictures carry the same bytes, so exactly one image element is expected in the
    // document.
    EXPECT_EQ(xml.count("<image id="), 1) << "the same picture is stored once";
    TRepReport b;
    b.LoadFromXml(xml);
    EXPECT_EQ(b.SaveToXml(), xml);
    EXPECT_EQ(b.Variables, a.Variables);
    const auto* memo = static_cast<TRepMemoView*>(b.FindView(QStringLiteral("Memo1")));
    ASSERT_TRUE(memo);
    // A carriage return and a surrogate pair survive; a character XML cannot
    // hold (a control character, a lone surrogate) becomes U+FFFD.
    EXPECT_EQ(memo->Text, QStringLiteral("Line 1\nLine\r2 [X] <&> \"q\"") + QChar(0xFFFD) + QChar(0xFFFD) +
                              QStringLiteral("x") + QChar(0xD83D) + QChar(0xDE00));
    // Pic1 refers to the image element it shares with Pic0, and that image must still decode to
    // the fill colour.
    EXPECT_EQ(static_cast<TRepPictureView*>(b.FindView(QStringLiteral("Pic1")))->Image().pixel(0, 0), 0xff00ff00);
    EXPECT_EQ(b.Pages[0]->Width(), a.Pages[0]->PaperHeight);
}

TEST(RepXml, PreparedReportReadsBackAsWritten) {
    TRepReport a;
    fill(a);
    // Every object is made visible and the data set is cleared, so Prepare runs without data and
    // places all objects on the page.
    for (auto& v : a.Pages[0]->Bands[0]->Objects)
        v->Visible = true;
    a.Pages[0]->Bands[0]->DataSet.clear();
    // The shortened memo text keeps the [X] expression, and X is set below so that it evaluates.
    // PAID is set for the check box expression "[PAID] = 1".
    static_cast<TRepMemoView*>(a.FindView(QStringLiteral("Memo1")))->Text = QStringLiteral("Line 1\nLine\r2 [X]");
    a.Variables.Set(QStringLiteral("X"), 1);
    a.Variables.Set(QStringLiteral("PAID"), 1);
    auto prepared = a.Prepare();
    const QByteArray xml = prepared->SaveToXml();
    auto back = TRepPreparedReport::LoadFromXml(xml);
    // The prepared report is compared twice: structurally through DumpPrepared, and as bytes by
    // re-saving the reloaded copy.
    EXPECT_EQ(DumpPrepared(*back), DumpPrepared(*prepared));
    EXPECT_EQ(back->SaveToXml(), xml);
    // Copies and the page orientation from the template must be carried into the prepared
    // document.
    EXPECT_EQ(back->Copies, 2);
    EXPECT_EQ(back->Pages[0]->Orientation, TRepOrientation::Landscape);
}

// Keeps its own fields as a record, and resolves a reference to an object
// that comes later in the template only in AfterLoad.
class TLinked : public TRepNonVisualObject {
public:
    QString ClassName() const override { return QStringLiteral("TLinked"); }
    // The field order here must match LoadRecord exactly, because the record is read back in the
    // order it was written.
    void SaveRecord(TRepRecordWriter& w) override {
        w.WriteString(Target);
        w.WriteLines(Lines);
        w.WriteBool(Flag);
        w.WriteInteger(Number);
    }
    void LoadRecord(TRepRecordReader& r) override {
        Target = r.ReadString();
        Lines = r.ReadLines();
        Flag = r.ReadBool();
        Number = r.ReadInteger();
        // The target name is stored under "TARGET" and fetched in AfterLoad as "target". The test
        // expects the lookup to find it despite the different case.
        PutDeferred(QStringLiteral("TARGET"), Target);
    }
    void AfterLoad() override {
        // Linked1 names Linked2, which is added after it. The lookup is made here rather than in
        // LoadRecord, so the object it refers to has been read by then.
        resolved = Report()->FindDialogObject(Deferred(QStringLiteral("target")).toString()) != nullptr;
    }
    QString Target;
    QStringList Lines;
    bool Flag = false;
    qint32 Number = 0;
    bool resolved = false;
};

TEST(RepXml, DialogObjectsKeepTheirRecords) {
    // Registers TLinked with a factory so that loading can recreate it from its class name. It is
    // unregistered later in this test.
    RegisterNonVisualClass(TRepNonVisualClass{QStringLiteral("TLinked"), QStringLiteral("Linked"), {}, {}, {},
                                              [] { return std::make_unique<TLinked>(); }});
    TRepReport a;
    auto first = std::make_unique<TLinked>();
    first->Name = QStringLiteral("Linked1");
    first->Target = QStringLiteral("Linked2");
    first->Lines = {QStringLiteral("select 1"), QStringLiteral("from dual")};
    first->Flag = true;
    first->Number = -5;
    first->Memo = {QStringLiteral("note")};
    // VersionMinor and Memo belong to the base object, not to the record. They are checked after
    // reload as well.
    first->VersionMinor = 2;
    a.AddDialogObject(std::move(first));
    auto second = std::make_unique<TLinked>();
    second->Name = QStringLiteral("Linked2");
    a.AddDialogObject(std::move(second));
    // Linked1 and Linked2 are taken, so the next free name with this prefix is Linked3.
    EXPECT_EQ(a.NewObjectName(QStringLiteral("Linked")), QStringLiteral("Linked3"));

    TRepReport b;
    b.LoadFromXml(a.SaveToXml());
    // The name is looked up in lower case. The test expects the match regardless of case.
    auto* one = static_cast<TLinked*>(b.FindDialogObject(QStringLiteral("linked1")));
    ASSERT_TRUE(one);
    EXPECT_TRUE(one->resolved);
    EXPECT_EQ(one->Lines, QStringList({QStringLiteral("select 1"), QStringLiteral("from dual")}));
    EXPECT_TRUE(one->Flag);
    EXPECT_EQ(one->Number, -5);
    EXPECT_EQ(one->VersionMinor, 2);
    EXPECT_EQ(one->Memo, QStringList({QStringLiteral("note")}));
    // A reloaded object points back to the report that loaded it, not to the one that saved it.
    EXPECT_EQ(one->Report(), &b);

    // Without the class the record is kept as it is and written back unchanged.
    const QByteArray xml = a.SaveToXml();
    // With the class unregistered, the record cannot be decoded. It must still be kept under its
    // class name and saved back unchanged.
    UnregisterNonVisualClass(QStringLiteral("TLinked"));
    TRepReport c;
    c.LoadFromXml(xml);
    EXPECT_EQ(c.FindDialogObject(QStringLiteral("Linked1"))->ClassName(), QStringLiteral("TLinked"));
    EXPECT_EQ(c.SaveToXml(), xml);
}

TEST(RepXml, RecordEncodings) {
    TRepRecordWriter w;
    w.WriteString(QStringLiteral("ab"));
    w.WriteLines({});
    w.WriteLines({QStringLiteral("x"), QStringLiteral("yz")});
    w.WriteWord(0x1234);
    // The expected hex pins the exact bytes of the four writes in order, so any change to the
    // record encoding shows up here.
    EXPECT_EQ(w.Data().toHex(), QByteArray("0200616200"
                                           "000000"
                                           "0200"
                                           "0100780d"
                                           "0200797a00"
                                           "3412"));
    // A record cut to its first four bytes must make ReadString throw, not return a partial
    // string.
    TRepRecordReader r(w.Data().left(4));
    EXPECT_THROW(r.ReadString(), ERepFormatError);
}

TEST(RepXml, ForeignAndDamagedInputIsRefused) {
    TRepReport good;
    fill(good);
    const QByteArray xml = good.SaveToXml();
    // Each case pairs an input with its exact error text. A null message only requires the generic
    // "Файл отчета поврежден" prefix, as used for content after the root element and for a
    // document cut in half.
    const struct {
        QByteArray data;
        const char* message;
    } cases[] = {
        {"", "Шаблон отчета пуст"},
        {"PK\x03\x04 binary", "Файл не является шаблоном отчета Tamsel"},
        {"<html><body/></html>", "Файл не является шаблоном отчета Tamsel (в нем <html>)"},
        {"<tamsel-prepared-report version=\"1\"/>", "Файл не является шаблоном отчета Tamsel (в нем <tamsel-prepared-report>)"},
        {"<tamsel-report version=\"9\"/>", "Файл отчета имеет версию формата 9; программа читает версии до 2"},
        {"<tamsel-report/>", "Файл отчета поврежден (строка 1): не указана версия формата"},
        {"<tamsel-report version=\"1\"><script/></tamsel-report>", "Файл отчета поврежден (строка 1): лишний элемент <script>"},
        {"<!DOCTYPE x [<!ENTITY a \"b\">]><tamsel-report version=\"1\"/>",
         "Файл отчета поврежден (строка 1): объявления типа документа не допускаются"},
        {"<tamsel-report version=\"1\"><page paper-width=\"1e400\"/></tamsel-report>",
         "Файл отчета поврежден (строка 1): атрибут paper-width=\"1e400\" не число от 1 до 100000"},
        {"<tamsel-report version=\"1\"><page><band type=\"sideways\"/></page></tamsel-report>",
         "Файл отчета поврежден (строка 1): неизвестный тип бэнда \"sideways\""},
        {"<tamsel-report version=\"1\"><images><image id=\"1\">@@@</image></images></tamsel-report>",
         "Файл отчета поврежден (строка 1): неверные данные base64"},
        {"<tamsel-report version=\"1\"><page><band type=\"master-data\"><picture image=\"3\"/></band></page></tamsel-report>",
         "Файл отчета поврежден (строка 1): объект ссылается на отсутствующий рисунок 3"},
        {"<tamsel-report version=\"1\"></tamsel-report><extra/>", nullptr},
        {xml.left(xml.size() / 2), nullptr},
    };
    for (const auto& c : cases) {
        TRepReport r;
        // The report is filled and saved first, so that the check below can prove a refused load
        // changed nothing: loading is all or nothing.
        fill(r);
        const QByteArray before = r.SaveToXml();
        try {
            r.LoadFromXml(c.data);
            ADD_FAILURE() << "accepted: " << c.data.left(80).toStdString();
        } catch (const ERepFormatError& e) {
            if (c.message)
                EXPECT_EQ(e.message().toStdString(), c.message);
            else
                EXPECT_TRUE(e.message().startsWith(QStringLiteral("Файл отчета поврежден"))) << e.message().toStdString();
        }
        EXPECT_EQ(r.SaveToXml(), before) << "a failed load leaves the report as it was";
    }
    // A template document is not accepted where a prepared report is expected. A memo with a
    // negative width is refused in a prepared document.
    EXPECT_THROW(TRepPreparedReport::LoadFromXml(xml), ERepFormatError);
    EXPECT_THROW(TRepPreparedReport::LoadFromXml("<tamsel-prepared-report version=\"1\"><page><memo width=\"-1\"/></page></tamsel-prepared-report>"),
                 ERepFormatError);
}

// A document with bytes that are not UTF-8 is refused as damaged, naming
// the line of the first such byte, wherever in the document it stands (the
// XML declaration, before the root element and the title of the root
// element too), through memory and through a file read
// as it is parsed; a file that is no report document is still refused as
// such, and a document declared in another encoding is read in it.
TEST(RepXml, TextThatIsNotUtf8IsRefusedAsDamagedNamingItsLine) {
    const QByteArray head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<tamsel-report version=\"1\" title=\"Отчет\">\n"
                            "<page>\n<band type=\"master-data\">\n<memo name=\"M\" width=\"100\" height=\"20\"><text>";
    const QByteArray tail = "</text></memo>\n</band>\n</page>\n</tamsel-report>\n";
    const struct {
        const char* name;
        QByteArray data;
        int line;
        const char* byte;
    } cases[] = {
        {"a stray byte", head + "ab\xFF" "cd" + tail, 5, "FF"},
        {"a sequence cut short", head + "ab\xD0" + tail, 5, "D0"},
        {"an overlong form", head + "\xC0\x80" + tail, 5, "C0"},
        {"a surrogate", head + "\xED\xA0\x80" + tail, 5, "ED"},
        {"in the root's title", QByteArray("<tamsel-report\nversion=\"1\"\ntitle=\"От\xFF\"><page/></tamsel-report>"), 3, "FF"},
        {"in the XML declaration", "<?xml version=\"1.0\" encoding=\"UTF-8\"\xFF?>\n" + head.mid(head.indexOf('\n') + 1) + tail,
         1, "FF"},
        {"a cut-off sequence in the XML declaration",
         "<?xml version=\"1.0\"\xD0 encoding=\"UTF-8\"?>\n" + head.mid(head.indexOf('\n') + 1) + tail, 1, "D0"},
        {"between the declaration and the root", "<?xml version=\"1.0\"?>\n\n\xE2\x82\n<tamsel-report version=\"1\"/>\n",
         3, "E2"},
        {"before the root without a declaration", QByteArray("\n\xFF<tamsel-report version=\"1\"/>"), 2, "FF"},
        {"cut off at the end", head + "x" + tail + "\xE2\x82", 9, "E2"},
        {"far down a long text", head + QByteArray(200000, 'a') + "\n\n\xFF" + tail, 7, "FF"},
    };
    QTemporaryDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case expects the same message, built from its line number and the hex of the first
        // bad byte.
        const std::string expected = QStringLiteral("Текст отчета поврежден (строка %1): байт 0x%2 не является частью символа UTF-8")
                                         .arg(c.line)
                                         .arg(QLatin1String(c.byte))
                                         .toStdString();
        TRepReport r;
        try {
            r.LoadFromXml(c.data);
            ADD_FAILURE() << "accepted";
        } catch (const ERepFormatError& e) {
            EXPECT_EQ(e.message().toStdString(), expected);
        }
        // A prepared report read from its file as it is parsed.
        QByteArray prepared = c.data;
        // The band wrapper lines are replaced by bare line breaks, so the document reads as a
        // prepared report while every line number stays where it was.
        prepared.replace("tamsel-report", "tamsel-prepared-report");
        prepared.replace("<band type=\"master-data\">\n", "\n").replace("</band>\n", "\n"); // lines stay where they were
        const QString file = dir.filePath(QStringLiteral("p.frp"));
        writeFile(file, prepared);
        try {
            // The prepared document is read from a file as it is parsed, so the same line and byte
            // must be reported from the streaming path too.
            TRepPreparedReport::LoadFromFile(file, 1 << 20);
            ADD_FAILURE() << "accepted as a prepared report";
        } catch (const ERepFormatError& e) {
            EXPECT_EQ(e.message().toStdString(), expected);
        }
    }

    // Not a report document at all: said so, damaged bytes or not.
    for (const QByteArray& foreign : {QByteArray("\x89PNG\r\n\x1A\n\0\0\0\rIHDR", 16), QByteArray("<html>\xFF</html>"),
                                      QByteArray("<?xml version=\"1.0\"\xFF?>\n<html/>")}) {
        TRepReport r;
        try {
            r.LoadFromXml(foreign);
            ADD_FAILURE() << "accepted";
        } catch (const ERepFormatError& e) {
            EXPECT_TRUE(e.message().startsWith(QStringLiteral("Файл не является шаблоном отчета Tamsel")))
                << e.message().toStdString();
        }
    }
    // Declared in Latin-1, the same byte is a letter.
    TRepReport latin;
    // Under the declared ISO-8859-1 encoding, byte 0xE9 decodes to é, so the same byte that is
    // refused in a UTF-8 document is read as a letter here.
    latin.LoadFromXml("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<tamsel-report version=\"1\" title=\"Caf\xE9\"/>");
    EXPECT_EQ(latin.Title, QStringLiteral("Café"));
}

} // namespace
