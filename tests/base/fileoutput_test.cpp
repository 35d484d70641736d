// Files written whole: a regular file is replaced only by a finished write,
// a device or a fifo is written as it is and never replaced, and every
// failure says why in the user's language.
#include "base/fileoutput.h"
#include "support/childrun.h"
#include "support/devicefiles.h"
#include "support/filesizelimit.h"
#include "support/qtprint.h"
#include "support/smallfilesystem.h"
#include "support/testfiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QIODevice>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tamsel::base {
namespace {

using test::fullDevice;
using test::isCharDevice;
using test::isFifo;

const QString kNoSpace = QStringLiteral("На диске не осталось места");
const QString kTooLarge = QStringLiteral("Файл слишком велик");

// What the folder holds, hidden files too.
QStringList entriesOf(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

TEST(FileOutput, ADeviceThatTakesNothingFailsAndStaysADevice) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString full = fullDevice(dir.path());
    const QString link = dir.filePath("link-to-full");
    ASSERT_TRUE(QFile::link(full, link));
    for (const QString& target : {full, link}) {
        SCOPED_TRACE(target.toStdString());
        TFileOutput out(target);
        ASSERT_TRUE(out.open()) << out.errorString().toStdString();
        out.device().write("important data\n");
        EXPECT_FALSE(out.commit());
        EXPECT_EQ(out.errorString(), kNoSpace);

        QString reason;
        EXPECT_FALSE(WriteWholeFile(target, "important data\n", &reason));
        EXPECT_EQ(reason, kNoSpace);
        EXPECT_TRUE(isCharDevice(full));
    }
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_TRUE(isCharDevice(QStringLiteral("/dev/full")));
    // No temporary file is left beside the device.
    QStringList expected{"link-to-full"};
    if (full.startsWith(dir.path()))
        expected.prepend("full");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System), expected);
}

TEST(FileOutput, AFifoGetsTheBytesAndStaysAFifo) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString fifo = dir.filePath("pipe");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // The test holds the reading end, so opening the writing end does not wait.
    const int reader = ::open(QFile::encodeName(fifo).constData(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    QString reason;
    EXPECT_TRUE(WriteWholeFile(fifo, "through the pipe", &reason)) << reason.toStdString();
    char buffer[64] = {};
    const ssize_t n = ::read(reader, buffer, sizeof buffer);
    ::close(reader);
    EXPECT_EQ(QByteArray(buffer, int(std::max<ssize_t>(n, 0))), "through the pipe");
    EXPECT_TRUE(isFifo(fifo));
}

TEST(FileOutput, ARegularFileIsReplacedOnlyByAFinishedWrite) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath("a.txt");
    ASSERT_TRUE(test::writeFile(file, "old"));
    {
        TFileOutput out(file);
        ASSERT_TRUE(out.open());
        out.device().write("half");
        // Not committed: dropped.
    }
    EXPECT_EQ(test::readFile(file), "old");
    {
        TFileOutput out(file);
        ASSERT_TRUE(out.open());
        out.device().write("cancelled");
        out.cancel();
        EXPECT_FALSE(out.commit());
    }
    EXPECT_EQ(test::readFile(file), "old");
    QString reason;
    EXPECT_TRUE(WriteWholeFile(file, "new", &reason)) << reason.toStdString();
    EXPECT_EQ(test::readFile(file), "new");
    const QString created = dir.filePath("b.txt");
    EXPECT_TRUE(WriteWholeFile(created, "", &reason)) << reason.toStdString();
    EXPECT_TRUE(QFileInfo(created).isFile());
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), (QStringList{"a.txt", "b.txt"}));
}

TEST(FileOutput, RefusedNamesSayWhy) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(test::writeFile(dir.filePath("plain.txt"), "x"));
    const struct {
        QString name;
        QString reason; // empty: any reason, as long as there is one
    } cases[] = {
        {dir.filePath("no/folder/x.txt"), QStringLiteral("Нет такого файла или папки")},
        {dir.path(), QStringLiteral("Это папка, а не файл")},
        {dir.filePath("plain.txt/x.txt"), QStringLiteral("Часть пути не является папкой")},
        {QString(), QStringLiteral("Нет такого файла или папки")},
        // The kernel's folders take no new files, whoever asks.
        {QStringLiteral("/sys/tamsel-refused.txt"), QStringLiteral("Отказано в доступе")},
        {QStringLiteral("/proc/self/status"), QString()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        QString reason;
        EXPECT_FALSE(WriteWholeFile(c.name, "data", &reason));
        if (c.reason.isEmpty())
            EXPECT_FALSE(reason.isEmpty());
        else
            EXPECT_EQ(reason, c.reason);
    }
    EXPECT_EQ(test::readFile(dir.filePath("plain.txt")), "x");
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("no")));
}


// A write the system takes only in part (here a file-size limit, as a disk
// that fills up half way) fails with the system's reason, whatever the
// writes were cut into, and the old file stays whole.
TEST(FileOutput, AWriteCutShortFailsAndKeepsTheOldFile) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath("kept.ini");
    const QByteArray old = "[old]\nkey=value\n";
    ASSERT_TRUE(test::writeFile(file, old));
    const QByteArray line(100, 'x');
    const struct {
        const char* how;
        int writes;     // of `line` each
        bool oneWrite;  // the whole content in one write
    } cases[] = {
        {"small writes", 2000, false},
        {"one large write", 2000, true},
        {"cut in the last buffer", 45, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        QString reason;
        bool committed = true;
        {
            test::TFileSizeLimit limit(4096);
            ASSERT_TRUE(limit.set());
            TFileOutput out(file);
            ASSERT_TRUE(out.open()) << out.errorString().toStdString();
            if (c.oneWrite)
                out.device().write(line.repeated(c.writes));
            else
                for (int i = 0; i < c.writes; ++i)
                    out.device().write(line);
            committed = out.commit();
            reason = out.errorString();
        }
        EXPECT_FALSE(committed);
        EXPECT_EQ(reason, kTooLarge);
        EXPECT_EQ(test::readFile(file), old);
        EXPECT_EQ(entriesOf(dir.path()), QStringList{"kept.ini"});
    }
    // A refused write answers -1, and so does every write after it.
    test::TFileSizeLimit limit(100);
    TFileOutput out(file);
    ASSERT_TRUE(out.open());
    EXPECT_EQ(out.device().write(QByteArray(70000, 'y')), -1);
    EXPECT_EQ(out.device().write("z"), -1);
    EXPECT_EQ(out.device().errorString(), kTooLarge);
}

TEST(FileOutput, ASavedFileKeepsItsPermissionsAndItsLinks) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath("private.txt");
    ASSERT_TRUE(test::writeFile(file, "old"));
    ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), 0640), 0);
    const QString link = dir.filePath("link.txt");
    ASSERT_TRUE(QFile::link(file, link));
    QString reason;
    ASSERT_TRUE(WriteWholeFile(link, "new", &reason)) << reason.toStdString();
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(test::readFile(file), "new");
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(file).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    // A new file is made as any new file is, under the user's umask.
    const mode_t mask = ::umask(022);
    const QString created = dir.filePath("created.txt");
    EXPECT_TRUE(WriteWholeFile(created, "x", &reason));
    ::umask(mask);
    ASSERT_EQ(::stat(QFile::encodeName(created).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0644u);
    // The longest name a folder takes still gets its temporary file.
    const QString longest = dir.filePath(QString(NAME_MAX, QLatin1Char('n')));
    EXPECT_TRUE(WriteWholeFile(longest, "long", &reason)) << reason.toStdString();
    EXPECT_EQ(test::readFile(longest), "long");
    EXPECT_EQ(entriesOf(dir.path()).size(), 4);
}

// The permissions of the one file in the folder other than `except`, the
// temporary file of a save under way; -1 when there is not exactly one.
int temporaryMode(const QString& folder, const QString& except) {
    QStringList others = entriesOf(folder);
    others.removeAll(except);
    struct stat st {};
    if (others.size() != 1 || ::lstat(QFile::encodeName(QDir(folder).filePath(others[0])).constData(), &st) != 0)
        return -1;
    return int(st.st_mode & 07777);
}

// While a save writes its temporary file, no one but its owner may open it:
// whatever permissions the old file has (a new file's are 0666 under the
// umask), the temporary file has those of its owner alone until the content
// is whole, and the file gets them all with its name.
TEST(FileOutput, TheTemporaryFileIsItsOwnersAloneUntilTheContentIsWhole) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const mode_t mask = ::umask(022);
    const struct {
        int old; // -1: a name not taken yet
        int writing, saved;
    } cases[] = {{0600, 0600, 0600}, {0640, 0600, 0640}, {0644, 0600, 0644},
                 {0664, 0600, 0664}, {0444, 0400, 0444}, {-1, 0600, 0644}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.old);
        const QString name = QStringLiteral("saved-%1.txt").arg(c.old);
        const QString file = dir.filePath(name);
        if (c.old >= 0) {
            ASSERT_TRUE(test::writeFile(file, "old"));
            ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), mode_t(c.old)), 0);
        }
        TFileOutput out(file);
        ASSERT_TRUE(out.open()) << out.errorString().toStdString();
        EXPECT_EQ(temporaryMode(dir.path(), name), c.writing);
        out.device().write(QByteArray(200000, 'n')); // past the buffer: on the disk
        EXPECT_EQ(temporaryMode(dir.path(), name), c.writing);
        ASSERT_TRUE(out.commit()) << out.errorString().toStdString();
        EXPECT_EQ(QFileInfo(file).size(), 200000);
        struct stat st {};
        ASSERT_EQ(::stat(QFile::encodeName(file).constData(), &st), 0);
        EXPECT_EQ(int(st.st_mode & 07777), c.saved);
        EXPECT_EQ(entriesOf(dir.path()).filter(QStringLiteral(".tmp")), QStringList());
        QFile::remove(file);
    }
    ::umask(mask);
}

// Another user watching the folder: it looks at every file made there as
// soon as the system says it was made, and notes those that others could
// open at that moment.
class TFolderWatcher {
public:
    explicit TFolderWatcher(const QString& folder) {
        fd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        folderFd_ = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd_ >= 0 && folderFd_ >= 0 && ::inotify_add_watch(fd_, QFile::encodeName(folder).constData(), IN_CREATE) >= 0)
            thread_ = std::thread([this] { watch(); });
    }
    ~TFolderWatcher() {
        stop_ = true;
        if (thread_.joinable())
            thread_.join();
        ::close(fd_);
        ::close(folderFd_);
    }
    bool watching() const { return thread_.joinable(); }
    int seen() const { return seen_; }
    int openToOthers() const { return openToOthers_; }

private:
    void watch() {
        alignas(struct inotify_event) char buffer[64 * 1024];
        while (!stop_) {
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, 20) <= 0)
                continue;
            const ssize_t n = ::read(fd_, buffer, sizeof buffer);
            for (ssize_t at = 0; at < n;) {
                const auto* event = reinterpret_cast<const struct inotify_event*>(buffer + at);
                struct stat st {};
                if (event->len > 0 && ::fstatat(folderFd_, event->name, &st, AT_SYMLINK_NOFOLLOW) == 0) {
                    ++seen_;
                    if (st.st_mode & (S_IRWXG | S_IRWXO))
                        ++openToOthers_;
                }
                at += ssize_t(sizeof(struct inotify_event) + event->len);
            }
        }
    }

    int fd_ = -1, folderFd_ = -1;
    std::atomic<bool> stop_{false};
    std::atomic<int> seen_{0}, openToOthers_{0};
    std::thread thread_;
};

// Saves of a file only its owner may read (a saved password), watched as
// they are made: no temporary file is ever open to others, not even in the
// moment after it was made.
TEST(FileOutput, NoOneElseCanOpenTheTemporaryFileOfAPrivateFile) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath("secret.ini");
    ASSERT_TRUE(test::writeFile(file, "[db]\npassword=old\n"));
    ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), 0600), 0);
    const mode_t mask = ::umask(022);
    int saves = 0;
    {
        TFolderWatcher watcher(dir.path());
        ASSERT_TRUE(watcher.watching());
        for (; saves < 500; ++saves) {
            QString reason;
            ASSERT_TRUE(WriteWholeFile(file, "[db]\npassword=" + QByteArray::number(saves) + "\n", &reason))
                << reason.toStdString();
        }
        // The watcher has looked at what it was told of.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        EXPECT_GT(watcher.seen(), 0);
        EXPECT_EQ(watcher.openToOthers(), 0) << "of " << watcher.seen() << " temporary files seen";
    }
    ::umask(mask);
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(file).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    EXPECT_EQ(entriesOf(dir.path()), QStringList{"secret.ini"});
}

// Who saves: a user id, the user's own group and its other groups.
struct TSaver {
    uid_t uid;
    gid_t gid;
    std::vector<gid_t> groups;
};
const TSaver kRoot{0, 0, {}};
// A user that owns nothing here (whom folder permissions stop, unlike root).
const TSaver kNobody{65534, 65534, {}};

// Runs `work` in a child that has become `saver` (when the test runs as root:
// a test that runs as another user stays that user); what went wrong, or ""
// when all is well.
QString runAs(const TSaver& saver, const std::function<QString()>& work) {
    const test::ChildRun run = test::RunInChild(
        [&]() -> QString {
            if (::geteuid() == 0 && saver.uid != 0 &&
                (::setgroups(saver.groups.size(), saver.groups.data()) != 0 || ::setgid(saver.gid) != 0 ||
                 ::setuid(saver.uid) != 0))
                return QStringLiteral("could not become user %1").arg(saver.uid);
            return work();
        },
        60);
    return run.finished ? run.output : QStringLiteral("the child did not finish");
}

// A file the user may write in a folder that takes no new files is written
// in place; a save cut short there is refused before the old content is
// touched.
TEST(FileOutput, AWritableFileInAFolderThatTakesNoFilesIsWrittenInPlace) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString folder = dir.filePath("locked");
    ASSERT_TRUE(QDir().mkdir(folder));
    const QString file = QDir(folder).filePath("shared.txt");
    const QByteArray old(3000, 'o');
    ASSERT_TRUE(test::writeFile(file, old));
    ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), 0666), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0555), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0755), 0);

    EXPECT_EQ(runAs(kNobody,
                    [&]() -> QString {
                        QString reason;
                        if (WriteWholeFile(QDir(folder).filePath("new.txt"), "x", &reason))
                            return "the folder took a new file";
                        if (reason != QStringLiteral("Отказано в доступе"))
                            return "a new file refused with " + reason;
                        if (!WriteWholeFile(file, "short", &reason))
                            return "the save failed: " + reason;
                        if (test::readFile(file) != "short")
                            return "the file was not written";
                        {
                            test::TFileSizeLimit limit(4096);
                            if (WriteWholeFile(file, QByteArray(10000, 'n'), &reason) || reason != kTooLarge)
                                return "a save cut short told " + reason;
                        }
                        return test::readFile(file) == "short" ? "" : "a save cut short changed the file";
                    }),
              QString());
    EXPECT_EQ(entriesOf(folder), QStringList{"shared.txt"});
    ::chmod(QFile::encodeName(folder).constData(), 0755);
}

// Numbered lines of text, 54 bytes each.
QByteArray numberedLines(const char* word, int count) {
    QByteArray text;
    for (int i = 0; i < count; ++i)
        text += QByteArray(word) + QByteArray::number(100000 + i) + "=the quick brown fox jumps over it\n";
    return text;
}

// An in-place save (here of a file with a second name) makes sure that the
// whole new content can be written before it writes the first byte: the
// file-size limit bounds every offset written, not only growth, so content no
// larger than the old file but past the limit is refused, and the old file
// stays whole under both names.
TEST(FileOutput, AnInPlaceSavePastTheSizeLimitLeavesTheFileUntouched) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath("linked.ini");
    const QString second = dir.filePath("second.ini");
    const QByteArray old = numberedLines("old", 300); // about 16 KB
    ASSERT_TRUE(test::writeFile(file, old));
    ASSERT_EQ(::link(QFile::encodeName(file).constData(), QFile::encodeName(second).constData()), 0);
    // `ulimit -f 8` in a child, its signal ignored.
    auto saveUnderLimit = [&](const QByteArray& content) {
        return runAs(kRoot, [&]() -> QString {
            test::TFileSizeLimit limit(8192);
            if (!limit.set())
                return "the limit was refused";
            QString reason;
            return WriteWholeFile(file, content, &reason) ? "" : reason;
        });
    };
    EXPECT_EQ(saveUnderLimit(numberedLines("new", 290)), kTooLarge);
    EXPECT_EQ(test::readFile(file), old);
    EXPECT_EQ(test::readFile(second), old);
    EXPECT_EQ(entriesOf(dir.path()), (QStringList{"linked.ini", "second.ini"}));
    // Content within the limit is saved, in place.
    const QByteArray fits = numberedLines("new", 100);
    EXPECT_EQ(saveUnderLimit(fits), QString());
    EXPECT_EQ(test::readFile(second), fits);
}

// On a full disk, an in-place save over a sparse file, whose new content
// fills the file's hole, is refused before its first byte: the disk's room
// counts the holes the content fills. Once there is room it is saved. The
// file systems reserve the room (tmpfs) or are asked what room they have
// (ext2, which cannot reserve).
TEST(FileOutput, AnInPlaceSaveOnAFullDiskLeavesTheFileUntouched) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "mounting a small file system needs root";
    for (const bool tmpfs : {true, false}) {
        SCOPED_TRACE(tmpfs ? "tmpfs" : "ext2");
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QString folder = dir.filePath("disk");
        ASSERT_TRUE(QDir().mkdir(folder));
        const auto disk = tmpfs ? std::make_unique<test::TSmallFileSystem>(folder, 256 * 1024)
                                : std::make_unique<test::TSmallFileSystem>(folder, dir.filePath("disk.img"), 1024 * 1024,
                                                                           "ext2", QStringList{"-b", "1024"});
        if (!disk->error().isEmpty())
            GTEST_SKIP() << "a small file system could not be mounted here: " << disk->error().toStdString();
        // 16 KB, a hole of 128 KB, 16 KB; a second name, so written in place.
        const QString file = QDir(folder).filePath("sparse.ini");
        const QByteArray head = numberedLines("head", 300).left(16384);
        const QByteArray tail = numberedLines("tail", 300).left(16384);
        QByteArray old = head + QByteArray(128 * 1024, '\0') + tail;
        {
            const int fd = ::open(QFile::encodeName(file).constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
            ASSERT_GE(fd, 0);
            EXPECT_EQ(::pwrite(fd, head.constData(), size_t(head.size()), 0), head.size());
            EXPECT_EQ(::pwrite(fd, tail.constData(), size_t(tail.size()), off_t(old.size() - tail.size())), tail.size());
            ::close(fd);
        }
        ASSERT_EQ(::link(QFile::encodeName(file).constData(), QFile::encodeName(folder + "/second.ini").constData()), 0);
        const QString filler = QDir(folder).filePath("filler");
        test::FillUp(filler);

        const QByteArray content = numberedLines("new", 3000).left(old.size());
        QString reason;
        EXPECT_FALSE(WriteWholeFile(file, content, &reason));
        EXPECT_EQ(reason, kNoSpace);
        EXPECT_EQ(test::readFile(file), old);
        EXPECT_EQ(entriesOf(folder).filter(QStringLiteral(".tmp")), QStringList());

        ASSERT_TRUE(QFile::remove(filler));
        EXPECT_TRUE(WriteWholeFile(file, content, &reason)) << reason.toStdString();
        EXPECT_EQ(test::readFile(folder + "/second.ini"), content);
    }
}

// Ids of users and a group that need no account: the system goes by numbers.
constexpr uid_t kOwner = 61001;  // owns the shared files
constexpr uid_t kMember = 61002; // saves them, with a group of its own
constexpr gid_t kShared = 61010; // the shared group
const TSaver kMemberOfShared{kMember, kMember, {kMember, kShared}};

// What a name is as the system sees it, links not followed.
struct TNode {
    ino_t inode = 0;
    uid_t uid = 0;
    gid_t gid = 0;
    mode_t mode = 0;
    bool operator==(const TNode&) const = default;
};
TNode nodeOf(const QString& path) {
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return {};
    return {st.st_ino, st.st_uid, st.st_gid, mode_t(st.st_mode)};
}

// A saved file keeps its owner, group and permissions and all its names,
// whoever saves it; where a new file cannot be given what the old one has, or
// cannot take its name, the file is written in place. A save cut short keeps
// the old content byte for byte either way and leaves nothing beside it.
TEST(FileOutput, ASavedFileStaysWhatItIsToOthers) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "files of other users are made as root";
    enum class TName { Plain, SecondName, LinkToMissing };
    enum class TWay { Replaced, InPlace, Created };
    const struct {
        const char* what;
        mode_t folderMode;
        uid_t folderUid;
        gid_t folderGid;
        mode_t fileMode; // the old file (none for a link to a missing name)
        uid_t fileUid;
        gid_t fileGid;
        TName name;
        TSaver saver;
        TWay way;
    } cases[] = {
        {"the saver's own file", 0755, kMember, kMember, 0640, kMember, kMember, TName::Plain, kMemberOfShared,
         TWay::Replaced},
        // (A write takes the set-id bits away from a file of a user without
        // root's rights; the finished file gets them back.)
        {"the saver's own set-user-id program (4755)", 0755, kMember, kMember, 04755, kMember, kMember, TName::Plain,
         kMemberOfShared, TWay::Replaced},
        {"a shared file (folder 775, file 660) saved by a member of its group", 0775, kOwner, kShared, 0660, kOwner,
         kShared, TName::Plain, kMemberOfShared, TWay::InPlace},
        {"nobody's file (640) saved by root", 0755, 0, 0, 0640, kNobody.uid, kNobody.gid, TName::Plain, kRoot,
         TWay::Replaced},
        {"a file with a second name", 0755, 0, 0, 0644, 0, 0, TName::SecondName, kRoot, TWay::InPlace},
        {"another user's writable file in a sticky folder (1777)", 01777, 0, 0, 0666, kOwner, kOwner, TName::Plain,
         kMemberOfShared, TWay::InPlace},
        {"a link to a name not taken yet", 0755, kMember, kMember, 0, 0, 0, TName::LinkToMissing, kMemberOfShared,
         TWay::Created},
    };
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0755), 0);
    const QByteArray old = "[old]\nkey=value\n";
    const QByteArray saved = "[new]\nkey=another value\n";
    int index = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString folder = dir.filePath(QStringLiteral("f%1").arg(index++));
        ASSERT_TRUE(QDir().mkdir(folder));
        const QDir in(folder);
        const QString file = in.filePath(QStringLiteral("saved.txt"));
        QString path = file; // the name the save is given
        if (c.name == TName::LinkToMissing) {
            path = in.filePath(QStringLiteral("link.txt"));
            ASSERT_TRUE(QFile::link(QStringLiteral("saved.txt"), path));
        } else {
            ASSERT_TRUE(test::writeFile(file, old));
            ASSERT_EQ(::chown(QFile::encodeName(file).constData(), c.fileUid, c.fileGid), 0);
            ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), c.fileMode), 0);
            if (c.name == TName::SecondName) {
                ASSERT_EQ(::link(QFile::encodeName(file).constData(),
                                 QFile::encodeName(in.filePath(QStringLiteral("second.txt"))).constData()),
                          0);
            }
        }
        ASSERT_EQ(::chown(QFile::encodeName(folder).constData(), c.folderUid, c.folderGid), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), c.folderMode), 0);
        const QStringList entries = entriesOf(folder);
        const TNode before = nodeOf(file);

        // Cut short by a file-size limit: refused, and nothing changes.
        EXPECT_EQ(runAs(c.saver,
                        [&]() -> QString {
                            test::TFileSizeLimit limit(4096);
                            QString reason;
                            if (WriteWholeFile(path, QByteArray(10000, 'n'), &reason))
                                return "a save cut short succeeded";
                            return reason == kTooLarge ? "" : "a save cut short told " + reason;
                        }),
                  QString());
        EXPECT_EQ(entriesOf(folder), entries);
        EXPECT_EQ(nodeOf(file), before);
        if (c.name != TName::LinkToMissing) {
            EXPECT_EQ(test::readFile(file), old);
        }

        // Saved.
        EXPECT_EQ(runAs(c.saver,
                        [&]() -> QString {
                            ::umask(022);
                            QString reason;
                            return WriteWholeFile(path, saved, &reason) ? "" : "the save failed: " + reason;
                        }),
                  QString());
        EXPECT_EQ(test::readFile(path), saved);
        const TNode after = nodeOf(file);
        if (c.way == TWay::Created) {
            EXPECT_TRUE(QFileInfo(path).isSymLink());
            EXPECT_EQ(entriesOf(folder), entries + QStringList{"saved.txt"});
            EXPECT_EQ(after.uid, c.saver.uid);
            EXPECT_EQ(after.mode & 07777, 0644u);
            continue;
        }
        EXPECT_EQ(entriesOf(folder), entries);
        EXPECT_EQ(after.uid, before.uid);
        EXPECT_EQ(after.gid, before.gid);
        EXPECT_EQ(after.mode, before.mode);
        if (c.way == TWay::InPlace) {
            EXPECT_EQ(after.inode, before.inode) << "not written in place";
        } else {
            EXPECT_NE(after.inode, before.inode) << "not replaced by a finished new file";
        }
        if (c.name == TName::SecondName) {
            EXPECT_EQ(test::readFile(in.filePath(QStringLiteral("second.txt"))), saved);
        }
    }
}

} // namespace
} // namespace tamsel::base
