// Saves the system cuts short: every writer of the program, given more than a
// file-size limit lets a file hold (SIGXFSZ ignored, as `ulimit -f` with the
// signal trapped: it cuts a file short without root, as a full disk does),
// fails with the message naming the file and the reason "Файл слишком велик",
// leaves the old file byte for byte as it was and no other file beside it
// (no temporary file, no second name). The script file functions write in
// place by design: theirs is the error, never a run that goes on.
//
// The same writers in a folder the user cannot write, on a file the user may
// write, save in place; cut short there, the file keeps its old content. A
// shared file saved by a member of its group keeps its owner and group,
// whichever writer saves it.
#include "workbench/scripttools/scripttoolsfixture.h"

#include "data/localsettings.h"
#include "olap/engine/cubedefinition.h"
#include "olap/window/cubefm.h"
#include "olap_window/cubewindowfixture.h"
#include "platform/report/repprepared.h"
#include "platform/report/repviews.h"
#include "platform/widgets/reppreview.h"
#include "reports/repdatamd.h"
#include "reports/xls/xlsexport.h"
#include "script/engine/engine.h"
#include "script/host/hoststate.h"
#include "support/filesizelimit.h"
#include "support/otherfileuser.h"
#include "support/testfiles.h"
#include "support/widgets/previewanswers.h"
#include "workbench/imagemd.h"
#include "workbench/scripteditorfm.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <sys/stat.h>

using namespace tamsel;

namespace {

// The most a file may hold while a save runs; every writer is given clearly more.
constexpr rlim_t kLimit = 4096;

// Lines of Cyrillic text, about 100 bytes each.
QString Lines(int count, const QString& prefix = QString()) {
    QString text;
    for (int i = 1; i <= count; ++i)
        text += prefix + QStringLiteral("Строка %1: съешь же ещё этих мягких французских булок\n")
                             .arg(i, 3, 10, QLatin1Char('0'));
    return text;
}

// An ini text of that many keys, about 90 bytes each.
QByteArray IniText(const QString& section, int keys) {
    QString text = QLatin1Char('[') + section + QStringLiteral("]\n");
    for (int i = 1; i <= keys; ++i)
        text += QStringLiteral("k%1=съешь же ещё этих мягких французских булок\n")
                    .arg(i, 3, 10, QLatin1Char('0'));
    return text.toUtf8();
}

// What a target holds before the save: an ini text under the limit.
const QByteArray kOld = IniText(QStringLiteral("Старое"), 15);

// A settings file that has grown past the limit with the windows' places
// (and has no [User] section, which the save adds).
const QByteArray kOldSettings = IniText(QStringLiteral("Placement"), 80);

// A prepared report whose pages hold that many lines of text each.
std::shared_ptr<report::TRepPreparedReport> PreparedReport(std::initializer_list<int> pageLines) {
    auto prepared = std::make_shared<report::TRepPreparedReport>();
    const QStringList lines =
        Lines(std::max(pageLines)).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (const int count : pageLines) {
        auto page = std::make_unique<report::TRepPreparedPage>();
        page->Width = 800;
        page->Height = 40 + 20 * count;
        for (int i = 0; i < count; ++i) {
            auto memo = std::make_unique<report::TRepMemoView>();
            memo->Name = QStringLiteral("M%1").arg(i);
            memo->Left = 20;
            memo->Top = 20 + 20 * i;
            memo->Width = 760;
            memo->Height = 18;
            memo->Text = lines[i] + QStringLiteral(" и выпей чаю");
            page->Objects.push_back(std::move(memo));
        }
        prepared->Pages.push_back(std::move(page));
    }
    return prepared;
}

// A template whose title memo holds the text.
QByteArray BigTemplate() {
    return QStringLiteral("<tamsel-report version=\"1\" title=\"Большой\"><page name=\"P\">"
                          "<band name=\"T\" type=\"report-title\" height=\"30\">"
                          "<memo name=\"M\" width=\"400\" height=\"30\"><text>%1</text></memo>"
                          "</band></page></tamsel-report>")
        .arg(Lines(100).toHtmlEscaped())
        .toUtf8();
}

// The program with every window that writes files: the administrator logged
// in with the script host, the report module and the message window; a script
// and an SQL text open in their editors; a report in a preview control. File
// dialogs answer `chosen`.
class TWritersWorld {
public:
    bool Start() {
        if (!tools.Start({{QStringLiteral("BIG"), "{\n" + Lines(100) + "}\nbegin\nend."}}) ||
            !tools.Exec("insert into MX_SQL (ID, IDPARENT, NAME, NAMEUP, ISFOLDER, DESCR, SQLDATA, "
                        "HL) values "
                        "(7, 0, 'BIGSQL', 'BIGSQL', 0, 'd', '" +
                        Lines(100, QStringLiteral("-- ")) + "select 1', 0)"))
            return false;
        scriptEditor = tools.OpenEditor(QStringLiteral("MX_SCR"), QStringLiteral("BIG"), 0);
        sqlEditor = tools.OpenEditor(QStringLiteral("MX_SQL"), QStringLiteral("BIGSQL"), 1);
        workbench::TImageDm::SetDialogRunner([this](QFileDialog&, QString& file) {
            file = chosen;
            return true;
        });
        reports::TRepDataMd::Instance()->frDesReport.LoadFromXml(BigTemplate());
        previousTemplateDialog =
            reports::SetReportSaveDialog([this](QString& file, const QString&) {
                file = chosen;
                return true;
            });
        previousPreviewUi = report::SetRepPreviewUi(&previewUi);
        preview.SetReport(report);
        for (report::TRepExportFilter* filter : report::RepExportFilters())
            if (auto* xls = dynamic_cast<reports::xls::TfrXLSExport*>(filter)) {
                xls->ShowDialog = false;
                xls->OpenAfterExport = false;
            }
        return scriptEditor && sqlEditor;
    }
    ~TWritersWorld() {
        report::SetRepPreviewUi(previousPreviewUi);
        reports::SetReportSaveDialog(previousTemplateDialog);
    }

    // What message boxes the action shows, one under the other.
    QString Boxes(const std::function<void()>& action) {
        const qsizetype before = tools.BoxTexts().size();
        action();
        return tools.BoxTexts().mid(before).join(QLatin1Char('\n'));
    }
    // Runs a script as the host does; its error, or "" when it ran to its end.
    QString RunScript(const QString& text) {
        tools.host->Engine()->LoadSource(text);
        tools.host->RunLoadedScript();
        return tools.host->Engine()->LastErrorCode() != 0 ? host::LastErrorText : QString();
    }
    // Saves the report (or the given one) from the preview under the name
    // (its extension says the format); the errors the preview shows.
    QString SaveFromPreview(const QString& path,
                            std::shared_ptr<report::TRepPreparedReport> other = nullptr) {
        previewUi.errors.clear();
        previewUi.saveName = path;
        previewUi.saveFilter = 0;
        if (other) preview.SetReport(other);
        preview.SaveToFile();
        preview.SetReport(report);
        return previewUi.errors.join(QLatin1Char('\n'));
    }
    // Prints the report from the preview into the file; the errors the preview shows.
    QString PrintFromPreview(const QString& path) {
        previewUi.errors.clear();
        previewUi.printName = path;
        preview.Print();
        previewUi.printName.clear();
        return previewUi.errors.join(QLatin1Char('\n'));
    }
    // A cube window over 40 regions and 40 products, for the action.
    static QString InCubeWindow(const std::function<QString(olap::TCubeFm&)>& action) {
        cubewindowtest::SalesObjects objects(40, 40);
        auto* fm = new olap::TCubeFm;
        fm->HierCube1.Options.ShowProgressBar = false;
        fm->OpenCube(7, QStringLiteral("Продажи по регионам"), 3, false,
                     cubewindowtest::SalesDefinition());
        const QString told = action(*fm);
        delete fm;
        return told;
    }
    // The message of what the call throws; "" when it throws nothing.
    static QString Thrown(const std::function<void()>& call) {
        try {
            call();
        } catch (const std::exception& e) {
            return QString::fromUtf8(e.what());
        }
        return QString();
    }

    test::ScriptToolsWorld tools;
    workbench::TScriptEditorFm* scriptEditor = nullptr;
    workbench::TScriptEditorFm* sqlEditor = nullptr;
    test::TAnsweringPreviewUi previewUi;
    report::TRepPreviewUi* previousPreviewUi = nullptr;
    reports::TReportSaveDialog previousTemplateDialog;
    // One page of eighty lines.
    std::shared_ptr<report::TRepPreparedReport> report = PreparedReport({80});
    report::TRepPreview preview;
    QString chosen;
};

// Saves content larger than the limit into the file; what the user is told
// ("" when the save reports no failure).
using TSave = std::function<QString(TWritersWorld& world, const QString& path)>;

struct TWriter {
    const char* what;
    QString file; // its name in the folder
    // What the user is told when the save is cut short; %1 stands for the file.
    QString told;
    TSave save;
    // False: the file is written in place by design (the script file
    // functions), so a save cut short does not keep the old content.
    bool keepsOld = true;
    QByteArray old = kOld;
    // A file beside it that holds `old` as well and that the same save
    // writes (the first page of a picture per page); empty: none.
    QString beside = QString();
};

const QString kFailed = QStringLiteral("Не удалось записать файл %1: Файл слишком велик");
const QString kNotSaved = QStringLiteral("Не удалось сохранить файл %1: Файл слишком велик");

// Runs a script of the FILEWORK unit whose body writes the file through the
// area f (a text area or an untyped one); the area is freed whatever happens.
TSave FileWork(bool text, const QString& body) {
    return [text, body](TWritersWorld& w, const QString& path) {
        return w.RunScript(
            QStringLiteral("uses FILEWORK;\nvar f, i: integer;\nbegin\n"
                           "  f := FileCreateArea('', %1);\n  try\n    FileAssign(f, '%2');\n"
                           "%3\n  finally\n    FileFreeArea(f);\n  end;\nend.")
                .arg(text ? "True" : "False", path, body));
    };
}

// Saves the text of the editor (a member of the world) to a file.
TSave EditorSave(workbench::TScriptEditorFm* TWritersWorld::*editor) {
    return [editor](TWritersWorld& w, const QString& path) {
        w.chosen = path;
        return w.Boxes([&w, editor] { (w.*editor)->SaveToFile->trigger(); });
    };
}

// Every writer of the program.
std::vector<TWriter> Writers() {
    auto fromPreview = [](TWritersWorld& w, const QString& path) {
        return w.SaveFromPreview(path);
    };
    std::vector<TWriter> writers{
        {"the program's settings file", QStringLiteral("tamselW.ini"),
         QStringLiteral("Не удалось записать файл настроек %1: Файл слишком велик"),
         [](TWritersWorld&, const QString& path) {
             // The settings file ".../tamselW.ini" of the program ".../tamsel".
             auto programOf = [](const QString& settings) {
                 return settings.left(settings.size() - 5);
             };
             const QString previous = data::LocalIni();
             data::InitLocalIniName(programOf(path));
             QString told;
             data::SetSettingsWarningSink([&told](const QString& text) { told += text; });
             data::WriteLocalSettings();
             data::SetSettingsWarningSink(nullptr);
             data::InitLocalIniName(programOf(previous));
             return told;
         },
         true, kOldSettings},
        {"a script's ini object (IniUpdateFile)", QStringLiteral("script.ini"), kFailed,
         [](TWritersWorld& w, const QString& path) {
             return w.RunScript(
                 QStringLiteral(
                     "uses INIFILES;\nvar h, i: integer;\nbegin\n"
                     "  h := IniCreate('', '%1', False, False);\n"
                     "  try\n    for i := 1 to 100 do\n"
                     "      IniWriteString(h, 'Новое', 'k' + IntToStr(i), StringOfChar('ж', 50));\n"
                     "    IniUpdateFile(h);\n  finally\n    IniFree(h);\n  end;\nend.")
                     .arg(path));
         }},
        {"the report's PDF export", QStringLiteral("report.pdf"), kFailed, fromPreview},
        {"the report's CSV export", QStringLiteral("report.csv"), kFailed, fromPreview},
        {"the report's HTML export", QStringLiteral("report.html"), kFailed, fromPreview},
        {"the report's text export", QStringLiteral("report.txt"), kFailed, fromPreview},
        {"the report's RTF export", QStringLiteral("report.rtf"), kFailed, fromPreview},
        {"the report's PNG export", QStringLiteral("report.png"), kFailed, fromPreview},
        {"the report's JPEG export", QStringLiteral("report.jpg"), kFailed, fromPreview},
        {"the report's BMP export", QStringLiteral("report.bmp"), kFailed, fromPreview},
        {"the report's Excel workbook export", QStringLiteral("report.xls"), kFailed, fromPreview},
        {"the prepared report saved from the preview", QStringLiteral("report.frp"), kFailed,
         fromPreview},
        {"the report's PNG export, a later page's own file", QStringLiteral("pages_2.png"), kFailed,
         [](TWritersWorld& w, const QString& path) {
             // The first page is small enough to be written; the second is not.
             return w.SaveFromPreview(
                 QString(path).replace(QStringLiteral("_2.png"), QStringLiteral(".png")),
                 PreparedReport({0, 80}));
         },
         true, kOld, QStringLiteral("pages.png")},
        {"the report printed from the preview into a PDF file", QStringLiteral("printed.pdf"),
         kFailed, [](TWritersWorld& w, const QString& path) { return w.PrintFromPreview(path); }},
        {"the report template saved to a file", QStringLiteral("template.frf"),
         QStringLiteral(
             "Ошибка сохранения отчета в файл! Не удалось записать файл %1: Файл слишком велик"),
         [](TWritersWorld& w, const QString& path) {
             w.chosen = path;
             return w.Boxes([] { reports::TRepDataMd::Instance()->SaveReportToFile(); });
         }},
        {"the cube saved to a file from its window", QStringLiteral("cube.hc"),
         QStringLiteral(
             "Куб не сохранен в файл %1:\r\nНевозможно записать файл %1: Файл слишком велик"),
         [](TWritersWorld& w, const QString& path) {
             return TWritersWorld::InCubeWindow([&](olap::TCubeFm& fm) {
                 fm.ChooseCubeFile = [path](QWidget*, bool) { return path; };
                 return w.Boxes([&fm] { fm.SaveToFileA->trigger(); });
             });
         }},
        {"the cube window's Excel workbook export", QStringLiteral("cube.xls"),
         QStringLiteral("Не удалось записать %1: Файл слишком велик"),
         [](TWritersWorld&, const QString& path) {
             return TWritersWorld::InCubeWindow([&](olap::TCubeFm& fm) {
                 return TWritersWorld::Thrown([&] { fm.ExportToExcel(path, false); });
             });
         }},
        {"the cube window's HTML export", QStringLiteral("cube.html"), kFailed,
         [](TWritersWorld&, const QString& path) {
             return TWritersWorld::InCubeWindow([&](olap::TCubeFm& fm) {
                 return TWritersWorld::Thrown([&] { fm.ExportToHTML(path, false); });
             });
         }},
        {"a cube definition saved to a file", QStringLiteral("cube.hct"), kFailed,
         [](TWritersWorld&, const QString& path) {
             QString definition = cubewindowtest::SalesDefinition();
             for (int i = 1; i <= 100; ++i)
                 definition += QStringLiteral("[Заметка %1]\nТекст=%2\n")
                                   .arg(i)
                                   .arg(QString(40, QChar(0x436)));
             return TWritersWorld::Thrown([&] { olap::SaveCubeDefinitionFile(definition, path); });
         }},
        {"the script editor's text saved to a file", QStringLiteral("script.pas"), kNotSaved,
         EditorSave(&TWritersWorld::scriptEditor)},
        {"the SQL text editor's text saved to a file", QStringLiteral("query.sql"), kNotSaved,
         EditorSave(&TWritersWorld::sqlEditor)},
        {"a script's text file area (FileRewrite, FileWrite, FileWriteLn, FileClose)",
         QStringLiteral("area.txt"), kFailed,
         FileWork(true, QStringLiteral("    FileRewrite(f);\n    for i := 1 to 100 do begin\n"
                                       "      FileWrite(f, IntToStr(i) + ': ');\n"
                                       "      FileWriteLn(f, StringOfChar('ж', 50));\n"
                                       "    end;\n    FileClose(f);")),
         false},
        {"a script's untyped file area (FileRewrite, FileWrite, FileClose)",
         QStringLiteral("area.bin"), kFailed,
         FileWork(false, QStringLiteral(
                             "    FileRewrite(f);\n    FileWrite(f, StringOfChar('x', 10000));\n"
                             "    FileClose(f);")),
         false},
        {"a script's text file area appended to (FileAppend)", QStringLiteral("appended.txt"),
         kFailed,
         FileWork(true, QStringLiteral(
                            "    FileAppend(f);\n    for i := 1 to 100 do\n"
                            "      FileWriteLn(f, StringOfChar('ж', 50));\n    FileClose(f);")),
         false},
    };
    return writers;
}

// What the folder holds, hidden files too.
QStringList EntriesOf(const QString& folder) {
    return QDir(folder).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// The writer saves into its file in the folder (which holds the writer's old
// content), under the limit or without it; what went otherwise than it
// should, or "" when all is well.
QString Check(TWritersWorld& world, const TWriter& writer, const QString& folder, bool cutShort) {
    const QString path = QDir(folder).filePath(writer.file);
    const QString beside =
        writer.beside.isEmpty() ? QString() : QDir(folder).filePath(writer.beside);
    const QByteArray before = test::readFile(path);
    const QByteArray besideBefore = test::readFile(beside);
    QString told;
    {
        std::optional<test::TFileSizeLimit> limit;
        if (cutShort) limit.emplace(kLimit);
        told = writer.save(world, path);
    }
    QStringList wrong;
    const QByteArray after = test::readFile(path);
    if (cutShort) {
        const QString expected = writer.told.arg(path);
        if (told != expected)
            wrong << QStringLiteral("told \"%1\" where \"%2\" was due").arg(told, expected);
        if (writer.keepsOld && after != before)
            wrong << QStringLiteral("the old file of %1 bytes now holds %2 bytes of something else")
                         .arg(before.size())
                         .arg(after.size());
        if (!beside.isEmpty() && test::readFile(beside) != besideBefore)
            wrong << QStringLiteral("the old file beside it was changed");
    } else {
        if (!told.isEmpty()) wrong << QStringLiteral("the save failed: ") + told;
        if (after == before || after.size() <= qsizetype(kLimit))
            wrong << QStringLiteral("the file was not written (%1 bytes)").arg(after.size());
    }
    QStringList files{writer.file};
    if (!writer.beside.isEmpty()) files << writer.beside;
    files.sort();
    if (EntriesOf(folder) != files)
        wrong << QStringLiteral("the folder holds %1")
                     .arg(EntriesOf(folder).join(QStringLiteral(", ")));
    return wrong.isEmpty() ? QString()
                           : QStringLiteral("%1 %2: ").arg(QString::fromUtf8(writer.what),
                                                           cutShort ? QStringLiteral("cut short")
                                                                    : QStringLiteral("in place")) +
                                 wrong.join(QStringLiteral("; "));
}

// Each writer in a folder of its own holding its old files.
QString FolderFor(const QTemporaryDir& dir, const TWriter& writer, int index) {
    const QString folder = dir.filePath(QStringLiteral("w%1").arg(index));
    QDir().mkpath(folder);
    for (const QString& file : {writer.file, writer.beside})
        if (!file.isEmpty()) test::writeFile(QDir(folder).filePath(file), writer.old);
    return folder;
}

// Each writer's folder (FolderFor) in `dir`, which every user may enter, the
// folder and the files in it given the owner and group (-1: left as they are)
// and the permissions; empty when the system refused one.
QStringList OwnedFolders(const QTemporaryDir& dir, const std::vector<TWriter>& writers, uid_t uid,
                         gid_t gid, mode_t folderMode, mode_t fileMode) {
    if (::chmod(QFile::encodeName(dir.path()).constData(), 0755) != 0)
        return {};
    QStringList folders;
    for (size_t i = 0; i < writers.size(); ++i) {
        const QString folder = FolderFor(dir, writers[i], int(i));
        for (const QString& file : {writers[i].file, writers[i].beside}) {
            const QByteArray native = QFile::encodeName(QDir(folder).filePath(file));
            if (!file.isEmpty() &&
                (::chown(native.constData(), uid, gid) != 0 || ::chmod(native.constData(), fileMode) != 0))
                return {};
        }
        const QByteArray native = QFile::encodeName(folder);
        if (::chown(native.constData(), uid, gid) != 0 || ::chmod(native.constData(), folderMode) != 0)
            return {};
        folders << folder;
    }
    return folders;
}

TEST(CutShortSaves, EveryWriterFailsNamingTheFileAndKeepsTheOldFile) {
    TWritersWorld world;
    ASSERT_TRUE(world.Start()) << world.tools.harness.world.error.toStdString();
    {
        test::TFileSizeLimit probe(kLimit);
        ASSERT_TRUE(probe.set());
    }
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::vector<TWriter> writers = Writers();
    for (size_t i = 0; i < writers.size(); ++i) {
        const QString folder = FolderFor(dir, writers[i], int(i));
        EXPECT_EQ(Check(world, writers[i], folder, true), QString());
    }
}

// A file the user may write in a folder the user cannot write is saved in
// place; a save cut short there leaves its old content. The folders are
// root's, the saves run as nobody.
TEST(CutShortSaves, InAFolderThatTakesNoFilesEveryWriterSavesInPlace) {
    TWritersWorld world;
    ASSERT_TRUE(world.Start()) << world.tools.harness.world.error.toStdString();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::vector<TWriter> writers = Writers();
    const QStringList folders = OwnedFolders(dir, writers, uid_t(-1), gid_t(-1), 0555, 0666);
    ASSERT_EQ(folders.size(), qsizetype(writers.size()));
    {
        test::TOtherFileUser nobody;
        ASSERT_TRUE(nobody.Active());
        ASSERT_FALSE(
            test::writeFile(QDir(folders.first()).filePath(QStringLiteral("new.txt")), "x"))
            << "the folder takes new files";
        for (size_t i = 0; i < writers.size(); ++i)
            for (bool cutShort : {true, false})
                EXPECT_EQ(Check(world, writers[i], folders[int(i)], cutShort), QString());
    }
    for (const QString& folder : folders)
        ::chmod(QFile::encodeName(folder).constData(), 0755);
}

// A shared file (folder 775 and file 660, both of another user and a shared
// group) saved by a member of the group keeps its owner, group and
// permissions. The saves run as that member; the ids need no accounts.
TEST(CutShortSaves, ASharedFileSavedByAMemberOfItsGroupKeepsItsOwner) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "files of other users are made as root";
    constexpr uid_t kOwner = 61001;
    constexpr uid_t kMember = 61002;
    constexpr gid_t kShared = 61010;
    TWritersWorld world;
    ASSERT_TRUE(world.Start()) << world.tools.harness.world.error.toStdString();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::vector<TWriter> writers = Writers();
    const QStringList folders = OwnedFolders(dir, writers, kOwner, kShared, 0775, 0660);
    ASSERT_EQ(folders.size(), qsizetype(writers.size()));
    {
        test::TOtherFileUser member(kMember, kMember, {kMember, kShared});
        ASSERT_TRUE(member.Active());
        for (size_t i = 0; i < writers.size(); ++i)
            EXPECT_EQ(Check(world, writers[i], folders[int(i)], false), QString());
    }
    for (size_t i = 0; i < writers.size(); ++i)
        for (const QString& file : {writers[i].file, writers[i].beside}) {
            if (file.isEmpty())
                continue;
            struct stat st {};
            ::stat(QFile::encodeName(QDir(folders[int(i)]).filePath(file)).constData(), &st);
            EXPECT_EQ(QStringLiteral("%1: %2:%3 %4")
                          .arg(file)
                          .arg(st.st_uid)
                          .arg(st.st_gid)
                          .arg(st.st_mode & 07777, 0, 8),
                      QStringLiteral("%1: %2:%3 660").arg(file).arg(kOwner).arg(kShared))
                << writers[i].what;
        }
}

} // namespace
