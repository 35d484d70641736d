// The FILEWORK and CONVERT units through scripts run by the host, in a
// temporary folder: text and untyped areas, directories and the file search,
// errors, and the conversion file's alphabets.
#include "data/localsettings.h"
#include "script/host/hoststate.h"
#include "script/host/lib_filework.h"
#include "tests/script/host/hostfixture.h"
#include "support/peakmemory.h"
#include "support/testfiles.h"

#include <QDir>
#include <QFile>

#include <unistd.h>

namespace tamsel::test {
namespace {

// Returns the whole file, or the marker "<missing>" when it cannot be opened, so an expected empty
// file never matches a file that is not there.
QByteArray FileBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

TEST_F(HostTest, FileAreasAreNamedFoundAndFreed) {
    // Areas are numbered from 0 in order of creation. A name is trimmed and matched without case,
    // so 'data' clashes with ' Data '. An unnamed area is found as '_' plus its number, so '_3'
    // clashes with area 3. Freeing -1, 501, 100 and an already freed area all return True, since
    // the third line is written only when every free in the chain succeeds.
    run("uses FILEWORK, LOG;\n"
        "begin\n"
        "  WriteLog(IntToStr(FileCreateArea(' Data ', True)) + ' ' + IntToStr(FileCreateArea('', False)) + ' ' +\n"
        "    IntToStr(FileCreateArea('', False)) + ' ' + IntToStr(FileCreateArea('', True)));\n"
        "  WriteLog(IntToStr(FileCreateArea('_3', True)) + ' ' + IntToStr(FileCreateArea('data', False)) + ' ' +\n"
        "    IntToStr(FileFindArea('  dATa ')) + ' ' + IntToStr(FileFindArea('_3')) + ' ' + IntToStr(FileFindArea('')));\n"
        "  if FileFreeArea(-1) and FileFreeArea(501) and FileFreeArea(100) and FileFreeArea(1) and FileFreeArea(1) then\n"
        "    WriteLog(IntToStr(FileFindArea('_1')) + ' ' + IntToStr(FileCreateArea('again', False)));\n"
        "end.");
    // The last line shows the freed area 1 is no longer found by its generated name and that its
    // slot is the first one reused.
    EXPECT_EQ(output(), (QStringList{"0 1 2 3", "-1 -1 0 3 -1", "-1 1"})) << log.Lines.join('|').toStdString();
    // Area 3 was created as a text area. Area 1 is now the untyped 'again' that took the freed
    // slot.
    EXPECT_TRUE(host::FileAreaOf(3).IsText);
    EXPECT_FALSE(host::FileAreaOf(1).IsText);
}

// Text areas are UTF-8 lines; Read(-1) leaves the line end for ReadLn.
TEST_F(HostTest, FileTextAreasWriteAndReadLines) {
    // FileRead(f, 6) counts characters, not bytes, so it returns the six Cyrillic letters. Each
    // FileRead(f, -1) stops before the line end, so the second one returns empty. FileSeekEOLn
    // skips the blanks before '2' and returns False. The last line has no line end, and at the end
    // of the file the seeks and FileEOF are all True while FileReadLn returns ''.
    const QString file = dir.filePath("text.txt");
    run(QStringLiteral(
            "uses FILEWORK, LOG;\n"
            "var f: integer;\n"
            "begin\n"
            "  f := FileCreateArea('T', True);\n"
            "  FileAssign(f, '%1');\n"
            "  FileRewrite(f);\n"
            "  FileWrite(f, 'Привет, ');\n"
            "  FileWriteLn(f, 'мир');\n"
            "  FileWriteLn(f, '  2 строка');\n"
            "  FileFlush(f);\n"
            "  FileClose(f);\n"
            "  FileAssign(f, '%1');\n"
            "  FileAppend(f);\n"
            "  FileWrite(f, 'end' + Chr(9) + ' ');\n"
            "  FileClose(f);\n"
            "  FileAssign(f, '%1');\n"
            "  FileReset(f);\n"
            "  WriteLog('[' + FileRead(f, 6) + '][' + FileRead(f, -1) + '][' + FileRead(f, -1) + ']');\n"
            "  if FileEOLn(f) and not FileEOF(f) then WriteLog('[' + FileReadLn(f) + '] line end');\n"
            "  if not FileSeekEOLn(f) then WriteLog('[' + FileRead(f, 1) + FileReadLn(f) + ']');\n"
            "  WriteLog('[' + FileRead(f, -1) + ']');\n"
            "  if FileSeekEOLn(f) and FileSeekEOF(f) and FileEOF(f) then WriteLog('end of file [' + FileReadLn(f) + ']');\n"
            "  FileClose(f);\n"
            "end.")
            .arg(file));
    EXPECT_EQ(output(), (QStringList{"[Привет][, мир][]", "[] line end", "[2 строка]", "[end\t ]",
                                     "end of file []"}))
        << log.Lines.join('|').toStdString();
    // FileWrite adds no line end and FileWriteLn adds a single "\n". FileAppend kept the first two
    // lines.
    EXPECT_EQ(QString::fromUtf8(FileBytes(file)), "Привет, мир\n  2 строка\nend\t ");

    // Windows line ends and a byte-order mark are read as well.
    ASSERT_TRUE(writeFile(file, "\xEF\xBB\xBF" "a\r\nб\r\n"));
    // The area 'T' from the first run is still in the table, and it is found here without case.
    run(QStringLiteral("uses FILEWORK, LOG;\nvar f: integer;\nbegin\n  f := FileFindArea('t');\n"
                       "  FileAssign(f, '%1');\n  FileReset(f);\n"
                       "  while not FileEOF(f) do WriteLog(FileReadLn(f));\nend.")
            .arg(file));
    // The byte-order mark is dropped and each "\r\n" ends a line. FileEOF turns True right after
    // the second line, so no empty third line is logged.
    EXPECT_EQ(output(), (QStringList{"a", "б"})) << log.Lines.join('|').toStdString();
}

// A closed area keeps its file until the next FileAssign: it opens, appends,
// renames and erases again; the table's file name is cleared by the close.
// FileClose never fails on a handle of the table, also on a freed area.
TEST_F(HostTest, FileCloseKeepsTheAssignedFile) {
    const QString file = dir.filePath("kept.txt");
    const QString renamed = dir.filePath("renamed.txt");
    // Trace: append and reset work on the file kept from before the close. After FileRename, the
    // reset reads the renamed file, and FileErase removes it. FileClose on the freed area and on
    // handle 500 do not fail, so 'closed' is logged.
    run(QStringLiteral("uses FILEWORK, LOG;\n"
                       "var f: integer;\n"
                       "begin\n"
                       "  f := FileCreateArea('K', True);\n"
                       "  FileAssign(f, '%1');\n"
                       "  FileRewrite(f);\n"
                       "  FileWriteLn(f, 'one');\n"
                       "  FileClose(f);\n"
                       "  FileAppend(f);\n"
                       "  FileWriteLn(f, 'two');\n"
                       "  FileClose(f);\n"
                       "  FileReset(f);\n"
                       "  WriteLog(FileReadLn(f) + ' ' + FileReadLn(f));\n"
                       "  FileClose(f);\n"
                       "  FileRename(f, '%2');\n"
                       "  FileClose(f);\n"
                       "  FileReset(f);\n"
                       "  WriteLog(FileReadLn(f));\n"
                       "  FileClose(f);\n"
                       "  FileErase(f);\n"
                       "  FileFreeArea(f);\n"
                       "  FileClose(f);\n"
                       "  FileClose(500);\n"
                       "  WriteLog('closed');\n"
                       "end.")
            .arg(file, renamed));
    EXPECT_EQ(output(), (QStringList{"one two", "one", "closed"})) << log.Lines.join('|').toStdString();
    // The original name was moved away by FileRename, and the renamed file was erased.
    EXPECT_FALSE(QFile::exists(file));
    EXPECT_FALSE(QFile::exists(renamed));
    // A new run reuses slot 0, which the first run freed. Assigning and closing without opening
    // sets up the two names checked below.
    run(QStringLiteral("uses FILEWORK;\nvar f: integer;\nbegin\n  f := FileCreateArea('', True);\n"
                       "  FileAssign(f, '%1');\n  FileClose(f);\nend.")
            .arg(file));
    EXPECT_EQ(host::FileAreaOf(0).FileName, "");
    EXPECT_EQ(host::FileAreaOf(0).AssignedName, file);
}

// Untyped areas carry bytes: character b is byte b, both ways.
TEST_F(HostTest, FileUntypedAreasKeepEveryByte) {
    const QString file = dir.filePath("bytes.bin");
    // Trace: 3 + 256 bytes give size and position 259. FileSeek counts from 0, so seeking to 1 and
    // reading 2 gives 'bc', and byte 3 is Chr(0). Truncating at 3 leaves 'abc', and the write at 3
    // adds 'd'. After FileAppend the position reads 0 and the four bytes read back from the start.
    // The final one-byte read at the end is the error.
    const QString script = QStringLiteral(
            "uses FILEWORK, LOG;\n"
            "var f, i: integer; s, back, c: string;\n"
            "begin\n"
            "  f := FileCreateArea('', False);\n"
            "  FileAssign(f, '%1');\n"
            "  FileRewrite(f);\n"
            "  FileWrite(f, 'abc');\n"
            "  s := '';\n"
            "  for i := 0 to 255 do s := s + Chr(i);\n"
            "  FileWrite(f, s);\n"
            "  WriteLog(IntToStr(FileSize(f)) + ' ' + IntToStr(FilePos(f)));\n"
            "  FileClose(f);\n"
            "  FileAssign(f, '%1');\n"
            "  FileReset(f);\n"
            "  WriteLog(FileRead(f, 3) + ' ' + IntToStr(FilePos(f)));\n"
            "  back := FileRead(f, 256);\n"
            "  if (back = s) and FileEOF(f) then WriteLog('all 256 bytes back');\n"
            "  FileSeek(f, 1);\n"
            "  back := FileRead(f, 2);\n"
            "  c := FileRead(f, 1);\n"
            "  if c = Chr(0) then WriteLog(back + ' zero');\n"
            "  FileSeek(f, 3);\n"
            "  FileTrancate(f);\n"
            "  WriteLog(IntToStr(FileSize(f)));\n"
            "  FileWrite(f, 'd');\n"
            "  FileAppend(f);\n"
            "  WriteLog(IntToStr(FilePos(f)) + ' ' + FileRead(f, 4));\n"
            "  FileRead(f, 1);\n"
            "end.")
            .arg(file);
    run(script);
    // The error is placed where the last call ends (where that is depends
    // on the length of the temporary folder's name, which the script holds).
    const QString last = QStringLiteral("FileRead(f, 1)");
    // lastIndexOf is needed because the same text 'FileRead(f, 1)' also appears earlier, in the
    // assignment to c. at is the offset just past the final call's closing parenthesis.
    const qsizetype at = script.lastIndexOf(last) + last.size();
    EXPECT_EQ(output(), (QStringList{"259 259", "abc 3", "all 256 bytes back", "bc zero", "3", "0 abcd",
                                     QStringLiteral("Ошибка в модуле: MAIN(%1) Read beyond end of file: ").arg(at) +
                                         file}))
        << log.Lines.join('|').toStdString();
    // FILEWORK's errors end the run with this code. The other tests below expect the same code.
    EXPECT_EQ(dm->Engine()->LastErrorCode(), 32777);
    EXPECT_EQ(host::LastErrorText, "Read beyond end of file: " + file);
    // The error ends the run before anything more is written, so the file keeps the four bytes.
    EXPECT_EQ(FileBytes(file), "abcd");
    // The bytes written by the first run.
    run(QStringLiteral("uses FILEWORK;\nvar f, i: integer; s: string;\nbegin\n  f := FileCreateArea('', False);\n"
                       "  FileAssign(f, '%1');\n  FileRewrite(f);\n  s := '';\n"
                       "  for i := 0 to 255 do s := s + Chr(i);\n  FileWrite(f, s);\n  FileFreeArea(f);\nend.")
            .arg(file));
    // The expected content is the bytes 0 to 255 in order, which the second run wrote and never
    // closed explicitly.
    QByteArray all;
    for (int b = 0; b < 256; ++b)
        all.append(char(b));
    EXPECT_EQ(FileBytes(file), all) << "freeing the area closes and writes out its file";
}

TEST_F(HostTest, FileErrorsEndTheCallWithTheirMessage) {
    const QString missing = dir.filePath("missing.txt");
    ASSERT_TRUE(writeFile(dir.filePath("u.bin"), "xyz"));
    // Area 0 ('TXT') is a text area with no file. Area 1 ('BIN') is untyped and open on u.bin. The
    // cases below rely on both, and the areas stay in the table from run to run.
    run(QStringLiteral("uses FILEWORK;\nbegin\n  FileCreateArea('TXT', True);\n  FileCreateArea('BIN', False);\n"
                       "  FileAssign(1, '%1');\n  FileReset(1);\nend.")
            .arg(dir.filePath("u.bin")));
    ASSERT_EQ(dm->Engine()->LastErrorCode(), 0);
    // Each case is script text that runs inside a try block, together with the message its failure
    // must give. Handle 7 is in range but was never created. 500 is accepted elsewhere, while 501
    // and -1 are refused.
    const struct {
        QString call;
        QString message;
    } cases[] = {
        {"FileEOLn(1)", "This function can work with Text Files only"},
        {"FileReadLn(1)", "This function can work with Text Files only"},
        {"FileWriteLn(1, 'x')", "This function can work with Text Files only"},
        {"FileSeek(0, 1)", "This function can work with non Text Files only"},
        {"FileSize(0)", "This function can work with non Text Files only"},
        {"FileReadLn(0)", "File not open: "},
        {"FileAssign(0, '" + missing + "'); FileReset(0)", "File not found: " + missing},
        {"FileAssign(0, '" + missing + "'); FileAppend(0)", "File not found: " + missing},
        {"FileAssign(0, '" + missing + "'); FileErase(0)", "File not found: " + missing},
        {"FileAssign(0, '" + dir.filePath("no/dir/x.txt") + "'); FileRewrite(0)",
         "Не удалось открыть файл " + dir.filePath("no/dir/x.txt") + ": Нет такого файла или папки"},
        {"FileWrite(1, 'a'); FileErase(1)", "File is open: " + dir.filePath("u.bin")},
        {"FileRead(501, 1)", "invalid handle 501"},
        {"FileReset(-1)", "invalid handle -1"},
        {"FileEOF(7)", "invalid handle 7"},
        {"FileClose(-1)", "invalid handle -1"},
        {"FileClose(501)", "invalid handle 501"},
        {"FileRmDir('" + dir.filePath("nodir") + "')", "Cannot remove directory " + dir.filePath("nodir")},
        {"FileAge('" + missing + "')", "No date for a missing file: " + missing},
    };
    // Each case runs as its own script. The except block logs the error code and GetErText on one
    // line, so the code and the message are checked together.
    for (const auto& c : cases) {
        run(QStringLiteral("uses FILEWORK, LOG;\nbegin\n  try\n    %1;\n  except\n"
                           "    WriteLog(IntToStr(GetLastErrorCode) + ' ' + GetErText);\n  end;\nend.")
                .arg(c.call));
        EXPECT_EQ(output(), QStringList{"32777 " + c.message}) << c.call.toStdString();
        // The message is also kept on the host side after the handler has caught the error.
        EXPECT_EQ(host::LastErrorText, c.message) << c.call.toStdString();
    }
    // A file that cannot be created says what the system refused, in the
    // user's language (the kernel's own folder takes no new files, whoever
    // asks).
    const QString refused = QStringLiteral("/sys/tamsel-refused.txt");
    // The system's reason comes in the user's language, like the missing-folder case in the table.
    run(QStringLiteral("uses FILEWORK;\nbegin\n  FileAssign(0, '%1');\n  FileRewrite(0);\nend.").arg(refused));
    EXPECT_EQ(dm->Engine()->LastErrorCode(), 32777);
    EXPECT_EQ(host::LastErrorText, QStringLiteral("Не удалось открыть файл ") + refused + ": Отказано в доступе");
    // Closing area 1 writes out the 'a' from the FileErase case. That write went to offset 0,
    // because FileReset put the position at the start.
    run("uses FILEWORK;\nbegin\n  FileClose(1);\nend.");
    EXPECT_EQ(FileBytes(dir.filePath("u.bin")), "ayz") << "FileWrite at the start of an untyped area";
    // Without a handler the run ends with error 32777.
    run("uses FILEWORK;\nbegin\n  FileEOLn(1);\nend.");
    EXPECT_EQ(dm->Engine()->LastErrorCode(), 32777);
}

// What the system refuses to take is an error of the call that finds it out
// (the write, the flush, the close, or whatever closes the area), with the
// file's name and the reason; never a run that ends without an error.
TEST_F(HostTest, FileWritesTheSystemRefusesAreErrors) {
    const QString full = QStringLiteral("/dev/full");
    const QString noSpace = QStringLiteral("Не удалось записать файл /dev/full: На диске не осталось места");
    const QString other = dir.filePath("other.txt");
    // text selects a text or untyped area, target is the file to write, body is the script text
    // run after FileRewrite, and output is the whole log expected. Every writing body's output
    // ends in a refusal, so 'no error' never appears.
    const struct {
        bool text;
        QString target;
        QString body;
        QStringList output;
    } cases[] = {
        {true, full, "FileWriteLn(f, 'important data'); WriteLog('written'); FileClose(f)", {"written", noSpace}},
        // An untyped area writes through: the write itself fails.
        {false, full, "FileWrite(f, 'bytes'); WriteLog('written'); FileClose(f)", {noSpace}},
        {true, full, "FileWriteLn(f, 'data'); WriteLog('written'); FileFreeArea(f)", {"written", noSpace}},
        {true, full, "FileWriteLn(f, 'data'); WriteLog('written'); FileAssign(f, '" + other + "')",
         {"written", noSpace}},
        {true, full, "FileWriteLn(f, 'data'); WriteLog('written'); FileRewrite(f)", {"written", noSpace}},
        // More than the area gathers fails at the write itself; what the
        // file did not take stays, and freeing the area tries again.
        {true, full, "FileWrite(f, StringOfChar('x', 100000)); WriteLog('written')", {noSpace, noSpace}},
        // A failed flush keeps what it could not write: closing tries again.
        {true, full, "FileWrite(f, 'data'); WriteLog('written'); FileFlush(f)", {"written", noSpace, noSpace}},
        // The system's own file: opened by root, whose write it refuses, and
        // refused to anyone else at once.
        {true, "/proc/self/status", "FileWriteLn(f, 'x'); WriteLog('written'); FileClose(f)",
         ::geteuid() == 0
             ? QStringList{"written", "Не удалось записать файл /proc/self/status: Недопустимый аргумент"}
             : QStringList{"Не удалось открыть файл /proc/self/status: Отказано в доступе"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body.toStdString());
        // The first try covers the rewrite and the body. The second try covers FileFreeArea, so a
        // retry when the area is freed adds a second refusal line, as in the large-write and flush
        // cases.
        run(QStringLiteral("uses FILEWORK, LOG;\nvar f: integer;\nbegin\n"
                           "  f := FileCreateArea('', %1);\n  FileAssign(f, '%2');\n"
                           "  try\n    FileRewrite(f);\n    %3;\n    WriteLog('no error');\n"
                           "  except\n    WriteLog(GetErText);\n  end;\n"
                           "  try\n    FileFreeArea(f);\n  except\n    WriteLog(GetErText);\n  end;\nend.")
                .arg(c.text ? "True" : "False", c.target, c.body));
        EXPECT_EQ(output(), c.output) << log.Lines.join('|').toStdString();
    }
    // Without a handler the run ends with the error.
    run("uses FILEWORK;\nvar f: integer;\nbegin\n  f := FileCreateArea('', True);\n  FileAssign(f, '/dev/full');\n"
        "  FileRewrite(f);\n  FileWriteLn(f, 'important data');\n  FileClose(f);\nend.");
    // A text area's buffered line fails at FileClose, so the run ends with the error code and the
    // no-space message.
    EXPECT_EQ(dm->Engine()->LastErrorCode(), 32777);
    EXPECT_EQ(host::LastErrorText, noSpace);
    // The host's end line must not say the run finished without errors.
    EXPECT_FALSE(log.Lines.join('|').contains(QStringLiteral("без ошибок"))) << log.Lines.join('|').toStdString();
}

// A file a script left open is closed at the logout's clean-up, which tells
// what the file could not take; a file whose writes went out tells nothing.
TEST_F(HostTest, FileAreasLeftOpenTellAtTheCleanUpWhatTheirFilesCouldNotTake) {
    const QString kept = dir.filePath("kept.txt");
    // Neither area is closed by the script. The run ends without an error because the line for
    // /dev/full is still in its buffer.
    run(QStringLiteral("uses FILEWORK;\nvar f, g: integer;\nbegin\n"
                       "  f := FileCreateArea('FULL', True);\n  FileAssign(f, '/dev/full');\n"
                       "  FileRewrite(f);\n  FileWriteLn(f, 'important data');\n"
                       "  g := FileCreateArea('KEPT', True);\n  FileAssign(g, '%1');\n"
                       "  FileRewrite(g);\n  FileWriteLn(g, 'kept');\nend.")
            .arg(kept));
    ASSERT_EQ(dm->Engine()->LastErrorCode(), 0) << host::LastErrorText.toStdString();
    // The clean-up returns one message for each file that refused its data. The area on kept.txt
    // adds none.
    EXPECT_EQ(data::DataMd().FreeAllObjects(),
              QStringList{"Не удалось записать файл /dev/full: На диске не осталось места"});
    // The clean-up's close wrote out the buffered line of the second area.
    EXPECT_EQ(readFile(kept), QByteArray("kept\n"));
}

TEST_F(HostTest, FileDirectoriesPathsAndSearch) {
    const QString start = QDir::currentPath();
    ASSERT_TRUE(writeFile(dir.filePath("b.txt"), "12345"));
    ASSERT_TRUE(writeFile(dir.filePath("a.txt"), "1"));
    ASSERT_TRUE(writeFile(dir.filePath(".hidden.txt"), ""));
    ASSERT_TRUE(writeFile(dir.filePath("c.dat"), ""));
    // FileChDir changes the process's current folder, which is checked afterwards. Attribute 0
    // lists a.txt and b.txt but skips the hidden .hidden.txt. A search that runs out returns 18.
    // With faDirectory + faHidden, '*.*' also lists the hidden file (attribute 2), sub.d (16) and
    // the fixture's own host.db, with no '.' or '..'. A pattern matching nothing returns 2, and a
    // missing folder returns 3. FileRename moves c.dat into sub.d, and FileErase then removes it
    // there, so FileRmDir finds the folder empty.
    run(QStringLiteral(
            "uses FILEWORK, LOG;\n"
            "var f, r: integer;\n"
            "begin\n"
            "  FileChDir('%1');\n"
            "  FileMkDir('sub.d');\n"
            "  if FileGetDir(0) = '%1' then WriteLog('in the folder');\n"
            "  if not FileExists('sub.d') and FileExists('a.txt') and not FileExists('none') then WriteLog('exists');\n"
            "  r := FileFindFirst('*.txt', 0);\n"
            "  while r = 0 do begin\n"
            "    WriteLog(FileFindGetResult(fvName) + ' ' + VToStr(FileFindGetResult(fvSize)) + ' ' +\n"
            "      VToStr(FileFindGetResult(fvAttr)) + ' [' + VToStr(FileFindGetResult(fvPattern)) + ']');\n"
            "    r := FileFindNext;\n"
            "  end;\n"
            "  WriteLog(IntToStr(r) + ' ' + IntToStr(FileFindFirst('*.*', faDirectory + faHidden)));\n"
            "  r := 0;\n"
            "  while r = 0 do begin\n"
            "    WriteLog(FileFindGetResult(fvName) + ' ' + VToStr(FileFindGetResult(fvAttr)));\n"
            "    r := FileFindNext;\n"
            "  end;\n"
            "  WriteLog(IntToStr(FileFindFirst('*.none', faAnyFile)) + ' ' + IntToStr(FileFindFirst('nodir/*', faAnyFile)));\n"
            "  FileFindClose;\n"
            "  if FileAge('a.txt') > EncodeDate(2000, 1, 1) then WriteLog('dated');\n"
            "  f := FileCreateArea('', True);\n"
            "  FileAssign(f, 'c.dat');\n"
            "  FileRename(f, 'sub.d/d.dat');\n"
            "  FileErase(f);\n"
            "  FileRmDir('sub.d');\n"
            "  if not FileExists('c.dat') and (FileFindFirst('sub.d', faDirectory) = 3 - 1) then WriteLog('moved, erased, removed');\n"
            "  if (FileDiskSize(0) <> -1) and (FileDiskFree(3) <> -1) and (FileDiskFree(1) = -1) and (FileDiskSize(5) = -1) then\n"
            "    WriteLog('disks');\n"
            "end.")
            .arg(dir.path()));
    const QString current = QDir::currentPath();
    // The start folder is restored before the expectations, so a failing expectation cannot leave
    // later tests in the temporary folder.
    QDir::setCurrent(start);
    EXPECT_EQ(current, dir.path());
    EXPECT_EQ(output(), (QStringList{"in the folder", "exists", "a.txt 1 0 []", "b.txt 5 0 []", "18 0",
                                     ".hidden.txt 2", "a.txt 0", "b.txt 0", "c.dat 0", "host.db 0", "sub.d 16", "2 3", "dated",
                                     "moved, erased, removed", "disks"}))
        << log.Lines.join('|').toStdString();
}

TEST_F(HostTest, FilePathFunctions) {
    const QString start = QDir::currentPath();
    QDir::setCurrent(dir.path());
    // FileExtractDir drops the trailing slash except for the root, and FileExtractPath keeps it.
    // FileExtractExt is the last dot part only, such as '.gz'. Only the '//srv/share' form has a
    // drive part. FileExpandName resolves against the current folder and removes '..'.
    // FileExpandUNCName removes '.'. An empty name stays empty.
    run("uses FILEWORK, LOG;\n"
        "procedure Show(n: string);\n"
        "begin\n"
        "  WriteLog(n + ' | ' + FileExtractDir(n) + ' | ' + FileExtractPath(n) + ' | ' + FileExtractName(n) + ' | ' +\n"
        "    FileExtractExt(n) + ' | ' + FileExtractDrive(n));\n"
        "end;\n"
        "begin\n"
        "  Show('/usr/lib/x.tar.gz');\n"
        "  Show('/x');\n"
        "  Show('dir.d/name');\n"
        "  Show('//srv/share/a.b');\n"
        "  Show('plain');\n"
        "  WriteLog(FileExpandName('sub/../f.txt') + ' ' + FileExpandUNCName('/a/./b') + ' [' + FileExpandName('') + ']');\n"
        "end.");
    // The start folder is restored before the expectations, as in the previous test.
    QDir::setCurrent(start);
    EXPECT_EQ(output(), (QStringList{"/usr/lib/x.tar.gz | /usr/lib | /usr/lib/ | x.tar.gz | .gz | ",
                                     "/x | / | / | x |  | ", "dir.d/name | dir.d | dir.d/ | name |  | ",
                                     "//srv/share/a.b | //srv/share/ | //srv/share/ | a.b | .b | //srv/share",
                                     "plain |  |  | plain |  | ", dir.filePath("f.txt") + " /a/b []"}))
        << log.Lines.join('|').toStdString();
}

TEST_F(HostTest, ConvertTranslatesBetweenAlphabetsOfTheConversionFile) {
    const QString file = dir.filePath("convert.ini");
    // LAT has four letters and CYR has three, so 'x' has no partner and is left as it is.
    ASSERT_TRUE(writeFile(file, "[Convert]\nLAT=abcx\nCYR=абв\n"));
    data::LocalSettings().ConvertFile = file;
    // Alphabet names are matched without case ('lat'). Trace: 'cab' maps letter by letter to
    // 'ваб', and 'бав' maps back to 'bac'. Cyrillic letters outside the table, and the '!', pass
    // through unchanged.
    run("uses CONVERT, LOG;\n"
        "begin\n"
        "  if ConvertLoadTable('lat', 'CYR') then\n"
        "    WriteLog(Convert1to2('a cab x!') + ' ' + Convert2to1('бав ок'));\n"
        "  if not ConvertLoadTable('LAT', 'NONE') then WriteLog('[' + Convert1to2('abc') + '] [' + Convert2to1('abc') + ']');\n"
        "end.");
    // The setting is cleared before the expectations, so a failure does not leave the conversion
    // file set for later tests.
    data::LocalSettings().ConvertFile.clear();
    EXPECT_EQ(output(), (QStringList{"а ваб x! bac ок", "[abc] [abc]"})) << log.Lines.join('|').toStdString();
}

// A read the run's budget cannot hold ends in "out of memory" before the file
// fills the memory: its size (and, for a text, what the budget holds) is
// checked first, and a line of unknown length is refused as it passes it.
// The file is sparse: it takes no disk, and its bytes read as zeros.
TEST_F(HostTest, FileReadsPastTheBudgetAreRefusedBeforeTheFileIsRead) {
    const QString file = dir.filePath("large.bin");
    {
        QFile f(file);
        // The file holds 256 MiB, sixteen times the budget set below.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly) && f.resize(qint64(256) << 20));
    }
    dm->Engine()->MaxMemory = qint64(16) << 20;
    struct Case { bool text; const char* read; };
    // The untyped read asks for the whole file at once. The text reads ask for 200000000
    // characters, the rest of a line, and a whole line. The zeros contain no line end, so the last
    // two never find a line end.
    const Case cases[] = {
        {false, "FileRead(f, FileSize(f))"},
        {true, "FileRead(f, 200000000)"},
        {true, "FileRead(f, -1)"},
        {true, "FileReadLn(f)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.read);
        SCOPED_TRACE(c.text);
        // PeakGrowthOf gives the memory growth during the run. A negative value skips the check
        // below.
        const qint64 peak = PeakGrowthOf([&] {
            run(QStringLiteral("uses FILEWORK, LOG;\nvar f: integer; s: string;\nbegin\n"
                               "  f := FileCreateArea('', %1);\n  FileAssign(f, '%2');\n  FileReset(f);\n"
                               "  s := %3;\n  WriteLog('read ' + IntToStr(Length(s)));\nend.")
                    .arg(c.text ? "True" : "False", file, QString::fromUtf8(c.read)));
        });
        ASSERT_FALSE(log.Lines.filter(QStringLiteral(") out of memory")).isEmpty())
            << log.Lines.join('|').toStdString();
        if (peak >= 0) {
            // 64 MiB is a quarter of the file, so reading the whole file would fail this bound.
            EXPECT_LT(peak, qint64(64) << 20) << "the read took " << (peak >> 20) << " MB";
        }
        // The failed run leaves its area open on the large file. Freeing every object closes it
        // before the next case.
        md->FreeAllObjects();
    }
    // A read the budget holds still reads.
    run(QStringLiteral("uses FILEWORK, LOG;\nvar f: integer;\nbegin\n  f := FileCreateArea('', False);\n"
                       "  FileAssign(f, '%1');\n  FileReset(f);\n  WriteLog(IntToStr(Length(FileRead(f, 1000000))));\n"
                       "end.")
            .arg(file));
    // One million bytes fit within the 16 MiB budget, so this read returns them all.
    EXPECT_EQ(output(), QStringList{"1000000"});
}

} // namespace
} // namespace tamsel::test
