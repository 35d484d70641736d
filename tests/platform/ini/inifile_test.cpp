// Ordered, case-insensitive ini files: reading, editing, keeping what the
// program does not understand, atomic saving.
#include "platform/ini/inifile.h"
#include "support/devicefiles.h"
#include "support/otherfileuser.h"
#include "support/testfiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QLocale>
#include <gtest/gtest.h>
#include <malloc.h>
#include <sys/stat.h>

using tamsel::ini::IniFile;

namespace {

const char* kSample = "; leading comment\n"
                      "[User]\n"
                      "Name = Ivan = Petrov \n"
                      "junk line without equals\n"
                      "\n"
                      "[Path]\n"
                      "ConnectFile=conn.ini\n"
                      ";Old=1\n"
                      "[Empty]\n";

} // namespace

TEST(IniFile, ReadsSectionsKeysAndValuesWithoutRegardToCase) {
    IniFile ini;
    ini.setText(kSample);
    EXPECT_EQ(ini.sections(), QStringList({"User", "Path", "Empty"}));
    // Split at the first "=", both sides trimmed.
    EXPECT_EQ(ini.readString("user", "NAME"), "Ivan = Petrov");
    EXPECT_EQ(ini.readString(" PATH ", "connectfile"), "conn.ini");
    EXPECT_EQ(ini.readString("Path", "Old", "dflt"), "dflt"); // commented out
    EXPECT_EQ(ini.keys("Path"), QStringList({"ConnectFile"}));
    EXPECT_TRUE(ini.sectionExists("empty"));
    EXPECT_FALSE(ini.sectionExists("Missing"));
    ini.setCaseSensitive(true);
    EXPECT_EQ(ini.readString("user", "Name", "x"), "x");
    EXPECT_EQ(ini.readString("User", "Name", "x"), "Ivan = Petrov");
}

TEST(IniFile, EditingKeepsUnknownLinesAndOrder) {
    IniFile ini;
    ini.setText(kSample);
    ini.writeString("user", "name", "Anna");
    ini.writeString("User", "Code", "DEMO");
    ini.writeString("New", "K", "v");
    ini.deleteKey("Path", "ConnectFile");
    ini.eraseSection("Empty");
    EXPECT_EQ(ini.lines(), QStringList({"; leading comment", "[User]", "Name=Anna", "junk line without equals",
                                        "Code=DEMO", "", "[Path]", ";Old=1", "[New]", "K=v"}));
}

// Lookups go through name indexes made on first use; every edit that moves
// lines or sections must leave them right.
TEST(IniFile, LookupsStayRightAcrossEditsThatMoveLinesAndSections) {
    IniFile ini;
    ini.setText("[A]\nK=1\nk=2\nL=3\n\n[B]\nX=1\n[b]\nX=2\n[Имя]\nКлюч=д\n");
    EXPECT_EQ(ini.readString("a", "K"), "1"); // the first of equal names wins
    ini.deleteKey("A", "K");
    EXPECT_EQ(ini.readString("A", "K"), "2"); // the next one takes its place
    EXPECT_EQ(ini.readString("A", "L"), "3"); // lines after the deleted one moved up
    ini.writeString("A", "M", "4");           // goes ahead of the blank line
    ini.writeString("a", "m", "5");           // and is found again, without regard to case
    EXPECT_EQ(ini.lines().mid(0, 5), QStringList({"[A]", "k=2", "L=3", "M=5", ""}));
    EXPECT_EQ(ini.readString("B", "X"), "1");
    ini.eraseSection("B");
    EXPECT_EQ(ini.readString("B", "X"), "2"); // the second [b] now answers
    EXPECT_EQ(ini.readString("ИМЯ", "КЛЮЧ"), "д"); // Cyrillic folds as the comparison does
    ini.writeString("Новая", "K", "1");
    EXPECT_EQ(ini.readString("НОВАЯ", "k"), "1");
    ini.setCaseSensitive(true);
    EXPECT_EQ(ini.readString("ИМЯ", "Ключ", "-"), "-");
    EXPECT_EQ(ini.readString("Имя", "Ключ", "-"), "д");
    ini.setCaseSensitive(false);
    EXPECT_EQ(ini.readString("имя", "ключ", "-"), "д");
    // A section of more lines than a scan takes, none of them a key.
    ini.setText("[C]\n;1\n;2\n;3\n;4\n\n\n\n\n\n[D]\n");
    EXPECT_EQ(ini.readString("C", "K", "-"), "-");
    ini.writeString("C", "K", "7");
    EXPECT_EQ(ini.readString("C", "K", "-"), "7");
    ini.setFileName(QString()); // reloading a missing file empties the ini and its indexes
    ini.reload();
    EXPECT_EQ(ini.readString("A", "L", "-"), "-");
    ini.writeString("A", "L", "6");
    EXPECT_EQ(ini.lines(), QStringList({"[A]", "L=6"}));
}

TEST(IniFile, TypedValuesRoundTripAndFallBackToDefaults) {
    IniFile ini;
    ini.writeInteger("S", "I", -42);
    ini.writeBool("S", "B", true);
    ini.writeFloat("S", "F", 0.1);
    ini.writeBinary("S", "Bin", QByteArray("\x00\xff\x10", 3));
    ini.writeString("S", "Bad", "12abc");
    EXPECT_EQ(ini.readInteger("S", "I", 0), -42);
    EXPECT_TRUE(ini.readBool("S", "B", false));
    EXPECT_DOUBLE_EQ(ini.readFloat("S", "F", 0), 0.1);
    EXPECT_EQ(ini.readBinary("S", "Bin"), QByteArray("\x00\xff\x10", 3));
    EXPECT_EQ(ini.readInteger("S", "Bad", 7), 7);
    EXPECT_EQ(ini.readInteger("S", "Missing", 9), 9);
    EXPECT_FALSE(ini.readBool("S", "Missing", false));
}

// Reals are written with a point under every locale and read with the
// system's decimal separator or a point.
TEST(IniFile, RealsAreWrittenWithAPointAndReadInTheSystemsSettingsToo) {
    const QLocale saved;
    for (const QLocale& locale : {QLocale::c(), QLocale(QLocale::Russian, QLocale::Russia)}) {
        QLocale::setDefault(locale);
        const bool comma = locale.decimalPoint() == QStringLiteral(",");
        IniFile ini;
        ini.writeFloat("S", "F", 2.5);
        ini.writeFloat("S", "G", -1e20);
        ini.writeString("S", "Comma", "2,5");
        ini.writeString("S", "Groups", "1 000,5");
        EXPECT_EQ(ini.lines(), QStringList({"[S]", "F=2.5", "G=-1e+20", "Comma=2,5", "Groups=1 000,5"}));
        EXPECT_EQ(ini.readFloat("S", "F", 0), 2.5);
        EXPECT_EQ(ini.readFloat("S", "G", 0), -1e20);
        EXPECT_EQ(ini.readFloat("S", "Comma", 7), comma ? 2.5 : 7) << locale.name().toStdString();
        EXPECT_EQ(ini.readFloat("S", "Groups", 7), 7);
    }
    QLocale::setDefault(saved);
}

TEST(IniFile, MissingFileReadsEmptyAndSaveCreatesItAtomically) {
    QTemporaryDir dir;
    QString path = dir.filePath("sub-missing.ini");
    IniFile ini(path);
    EXPECT_TRUE(ini.sections().isEmpty());
    ini.writeString("Привет", "Ключ", "значение");
    ASSERT_TRUE(ini.save()) << ini.errorString().toStdString();
    IniFile again(path);
    EXPECT_EQ(again.readString("привет", "Ключ"), "значение");
    // A file saved with a byte-order mark and Windows line ends reads the same.
    QFile bom(dir.filePath("bom.ini"));
    ASSERT_TRUE(bom.open(QIODevice::WriteOnly));
    bom.write("\xEF\xBB\xBF[User]\r\nName=Ivan\r\n");
    bom.close();
    EXPECT_EQ(IniFile(bom.fileName()).readString("User", "Name"), "Ivan");
    // Saving into a folder that does not exist fails and says so.
    IniFile bad(dir.filePath("no/such/folder/x.ini"));
    bad.writeString("A", "B", "C");
    EXPECT_FALSE(bad.save());
    EXPECT_EQ(bad.errorString(), "Нет такого файла или папки");
}

// A device that takes nothing fails the save with the reason, and is written
// as it is, never replaced by a file.
TEST(IniFile, SavingOntoAFullDeviceFailsAndLeavesTheDevice) {
    QTemporaryDir dir;
    const QString full = tamsel::test::fullDevice(dir.path());
    IniFile ini;
    ini.writeString("A", "B", "C");
    EXPECT_FALSE(ini.saveAs(full));
    EXPECT_EQ(ini.errorString(), "На диске не осталось места");
    EXPECT_TRUE(tamsel::test::isCharDevice(full));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
}

// A file that exists but cannot be read (one the user may write but not
// read, a folder) reads as an empty ini that says why, and is never saved
// over: the save would replace what it did not read. A missing file is no
// error, and another name is written.
TEST(IniFile, AFileThatCannotBeReadSaysWhyAndIsNotSavedOver) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0777), 0);
    const QString file = dir.filePath("shared.ini");
    const QByteArray old = "[A]\nkey=old\nother=kept\n";
    ASSERT_TRUE(tamsel::test::writeFile(file, old));
    // 0620, owner:group, opened by a member of the group (root reads every
    // file; a test not run as root writes its own 0200 file).
    constexpr uid_t kOwner = 61201, kMember = 61202;
    constexpr gid_t kGroup = 61210;
    if (::geteuid() == 0) {
        ASSERT_EQ(::chown(QFile::encodeName(file).constData(), kOwner, kGroup), 0);
    }
    ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), ::geteuid() == 0 ? 0620 : 0200), 0);
    {
        tamsel::test::TOtherFileUser member(kMember, kMember, {kMember, kGroup});
        ASSERT_TRUE(member.Active());
        IniFile ini(file);
        EXPECT_TRUE(ini.readFailed());
        EXPECT_EQ(ini.errorString(), "Отказано в доступе");
        ini.writeString("A", "key", "new");
        EXPECT_FALSE(ini.save());
        EXPECT_EQ(ini.errorString(), "его не удалось прочитать: Отказано в доступе");
        EXPECT_FALSE(ini.reload());
        EXPECT_FALSE(ini.saveAs(file));
        ini.setFileName(dir.filePath("other.ini"));
        EXPECT_FALSE(ini.readFailed());
        ini.writeString("A", "key", "new");
        EXPECT_TRUE(ini.save()) << ini.errorString().toStdString();
    }
    ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), 0600), 0); // readable for the check
    EXPECT_EQ(tamsel::test::readFile(file), old);
    EXPECT_EQ(tamsel::test::readFile(dir.filePath("other.ini")), "[A]\nkey=new\n");

    IniFile folder(dir.path());
    EXPECT_TRUE(folder.readFailed());
    EXPECT_EQ(folder.errorString(), "Это папка, а не файл");
    for (const QString& missing : {dir.filePath("none.ini"), dir.filePath("other.ini/none.ini")}) {
        IniFile ini(missing);
        EXPECT_FALSE(ini.readFailed()) << missing.toStdString();
        EXPECT_TRUE(ini.reload());
    }
}

namespace {


} // namespace

// Rewriting a settings file changes the one line that changed: byte-order
// mark, CR LF and LF line ends, spacing around "=", "[ Path ]" headers,
// comments and a last line without a line end stay byte for byte.
TEST(IniFile, UnchangedLinesAreWrittenBackByteForByte) {
    QTemporaryDir dir;
    const QString path = dir.filePath("local.ini");
    const QByteArray before = "\xEF\xBB\xBF; настройки\r\n"
                              "[ User ]\r\n"
                              "DefaultUserName   =   Анна  \r\n"
                              "DefaultDataBaseCode=MAIN=DBX\r\n"
                              "\r\n"
                              "[Path]\n"
                              "  TempPath = tmp/ \r\n"
                              "junk without equals\r\n"
                              "[Main_Fm]\r\n"
                              "1024x768=0,0,10,10";
    ASSERT_TRUE(tamsel::test::writeFile(path, before));
    IniFile ini(path);
    EXPECT_EQ(ini.readString("user", "DefaultUserName"), "Анна");
    ini.writeString("User", "DefaultDataBaseCode", "TEST=DBX");
    ini.writeString("Path", "TempPath", "tmp/"); // the same value: the line stays as it is
    ASSERT_TRUE(ini.save()) << ini.errorString().toStdString();
    QByteArray expected = before;
    expected.replace("DefaultDataBaseCode=MAIN=DBX", "DefaultDataBaseCode=TEST=DBX");
    EXPECT_EQ(tamsel::test::readFile(path), expected);

    // New lines end like the file's first line; the last line gets its line end.
    ini.writeString("Main_Fm", "800x600", "1,2,3,4");
    ini.writeString("New", "K", "v");
    ASSERT_TRUE(ini.save());
    EXPECT_EQ(tamsel::test::readFile(path), expected + "\r\n800x600=1,2,3,4\r\n[New]\r\nK=v\r\n");
}

// A file that is not UTF-8 is read as Windows-1251 and written back in it.
TEST(IniFile, Windows1251FilesKeepTheirEncoding) {
    QTemporaryDir dir;
    const QString path = dir.filePath("cp1251.ini");
    // "[User]", "DefaultUserName=Пётр" and a line holding 0x98, the byte the code page leaves undefined.
    const QByteArray before = "[User]\r\nDefaultUserName=\xCF\xB8\xF2\xF0\r\nOdd=\x98\xB9\r\nPrinter=1\r\n";
    ASSERT_TRUE(tamsel::test::writeFile(path, before));
    IniFile ini(path);
    EXPECT_EQ(ini.encoding(), IniFile::Encoding::Windows1251);
    EXPECT_EQ(ini.readString("User", "DefaultUserName"), "Пётр");
    EXPECT_EQ(ini.readString("User", "Odd").right(1), "№");
    ini.writeString("User", "Printer", "Принтер");
    ASSERT_TRUE(ini.save());
    QByteArray expected = before;
    expected.replace("Printer=1", "Printer=\xCF\xF0\xE8\xED\xF2\xE5\xF0");
    EXPECT_EQ(tamsel::test::readFile(path), expected);
}

namespace {

// Bytes the heap hands out now (small blocks and mapped ones alike).
qint64 heapInUse() {
    const struct mallinfo2 m = mallinfo2();
    return qint64(m.uordblks) + qint64(m.hblkhd);
}

// Large inis of the shapes that cost most per byte: many short sections,
// and many keys in each section.
struct LargeShape {
    const char* name;
    int sections, keys;
};
const LargeShape kLargeShapes[] = {{"300,000 short sections", 300000, 1}, {"1,000 sections of 1,000 keys", 1000, 1000}};

bool heapIsMeasured() {
#if defined(__SANITIZE_ADDRESS__)
    return false; // the sanitizer's allocator keeps its own books
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    return false;
#else
    return true;
#endif
#else
    return true;
#endif
}

} // namespace

// An ini file costs a small multiple of its size, however short its lines
// and however many sections or keys it has, also once every key was read
// (which makes the name tables).
TEST(IniFile, MemoryStaysASmallMultipleOfTheFileSize) {
    if (!heapIsMeasured())
        GTEST_SKIP() << "the heap is not measured under the address sanitizer";
    QTemporaryDir dir;
    for (const LargeShape& shape : kLargeShapes) {
        SCOPED_TRACE(shape.name);
        const QString path = dir.filePath(QStringLiteral("big.ini"));
        {
            QByteArray text;
            for (int s = 0; s < shape.sections; ++s) {
                text += "[S" + QByteArray::number(s) + "]\n";
                for (int k = 0; k < shape.keys; ++k)
                    text += "K" + QByteArray::number(k) + "=" + QByteArray::number(s % 1000) + "\n";
            }
            ASSERT_TRUE(tamsel::test::writeFile(path, text));
        }
        const qint64 size = QFileInfo(path).size();
        malloc_trim(0);
        const qint64 before = heapInUse();
        IniFile ini(path);
        const qint64 loaded = heapInUse() - before;
        EXPECT_LT(loaded, 6 * size) << loaded << " bytes for a file of " << size;
        int found = 0;
        {
            const QStringList sections = ini.sections();
            for (const QString& s : sections)
                for (const QString& k : ini.keys(s))
                    found += ini.readString(s, k).isEmpty() ? 0 : 1;
        }
        EXPECT_EQ(found, shape.sections * shape.keys);
        EXPECT_EQ(ini.readString("S999", "K" + QString::number(shape.keys - 1)), "999");
        const qint64 read = heapInUse() - before;
        EXPECT_LT(read, 8 * size) << read << " bytes for a file of " << size;
        // What the ini says it holds is what it takes, allocator rounding aside.
        EXPECT_GT(ini.memoryUse(), size);
        EXPECT_LT(ini.memoryUse(), read + read / 4);
    }
}

// An ini the program writes costs a small multiple of the text it saves too,
// section by section or key by key across all sections.
TEST(IniFile, WrittenIniStaysASmallMultipleOfItsText) {
    if (!heapIsMeasured())
        GTEST_SKIP() << "the heap is not measured under the address sanitizer";
    for (const LargeShape& shape : kLargeShapes) {
        SCOPED_TRACE(shape.name);
        malloc_trim(0);
        const qint64 before = heapInUse();
        IniFile ini;
        QStringList names;
        for (int s = 0; s < shape.sections; ++s)
            names << "S" + QString::number(s);
        for (int k = 0; k < shape.keys; ++k)
            for (int s = 0; s < shape.sections; ++s)
                ini.writeString(names[s], "K" + QString::number(k), QString::number(s % 1000));
        names.clear();
        const qint64 held = heapInUse() - before;
        const qint64 size = ini.toBytes().size();
        EXPECT_LT(held, 10 * size) << held << " bytes for a text of " << size;
        EXPECT_EQ(ini.readString("S999", "K" + QString::number(shape.keys - 1)), "999");
        EXPECT_GT(ini.memoryUse(), size);
        EXPECT_LT(ini.memoryUse(), held + held / 4);
    }
}

// Values written over and over give back the text of the lines they
// replace: the ini stays the size of what it holds, and every line, read or
// written, still answers and saves as it should.
TEST(IniFile, RewrittenValuesDoNotGrowTheIni) {
    IniFile ini;
    ini.setText("; head\n[Read]\nA = 1\n\n");
    const QString longValue(200, QChar(0x0436));
    for (int i = 0; i < 20000; ++i) {
        ini.writeString("S" + QString::number(i % 50), "K", longValue + QString::number(i));
        ini.writeString("Read", "B", QString::number(i));
        if (i % 1000 == 999)
            ini.eraseSection("S" + QString::number(i % 50));
    }
    EXPECT_LT(ini.memoryUse(), 256 * 1024);
    EXPECT_EQ(ini.readString("Read", "A"), "1");
    EXPECT_EQ(ini.readString("Read", "B"), "19999");
    EXPECT_EQ(ini.readString("S0", "K"), longValue + "19950");
    EXPECT_EQ(ini.readString("S49", "K"), QString()); // erased last
    const QStringList lines = ini.lines();
    EXPECT_EQ(lines.mid(0, 5), QStringList({"; head", "[Read]", "A = 1", "B=19999", ""}));
    EXPECT_EQ(ini.sections().size(), 50);
    IniFile again;
    again.setLines(lines);
    for (const QString& s : ini.sections())
        EXPECT_EQ(again.readString(s, "K"), ini.readString(s, "K")) << s.toStdString();
}
