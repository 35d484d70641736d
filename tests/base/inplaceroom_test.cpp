// In-place saves on file systems that cannot reserve blocks ahead (ext2,
// ext3, and ext4 files without extents, which find a file's blocks through
// indirect, double- and triple-indirect blocks): a save that fills holes or
// grows the file completes where the disk has room for every block it adds,
// those the file system needs to find them included. Where it has not, the
// save is refused before it writes the file, or, where the file system
// refuses what the count let through, while it claims the blocks: the old
// file whole either way.
#include "base/fileoutput.h"
#include "support/childrun.h"
#include "support/smallfilesystem.h"
#include "support/testfiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <iterator>
#include <memory>

#include <fcntl.h>
#include <linux/audit.h>
#include <linux/capability.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/inotify.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace tamsel::base {
namespace {

constexpr qint64 kMiB = 1024 * 1024;
constexpr qint64 kBlockSize = 1024;

// A piece of a sparse file's data; holes lie between the pieces.
struct TPiece {
    qint64 at;
    QByteArray bytes;
};

// Text lines, `size` bytes of them, each numbered.
QByteArray textOf(const char* word, qint64 size) {
    QByteArray line = QByteArray(word) + "0000000=a value that is long enough to fill a line\n";
    const qsizetype digits = qsizetype(qstrlen(word));
    QByteArray text(size, Qt::Uninitialized);
    for (qint64 at = 0, number = 0; at < size; at += line.size(), ++number) {
        for (qint64 n = number, d = 6; d >= 0; --d, n /= 10)
            line[digits + d] = char('0' + n % 10);
        std::memcpy(text.data() + at, line.constData(), size_t(std::min<qint64>(line.size(), size - at)));
    }
    return text;
}

// `size` bytes: the pieces, zeros (holes) between them. Durable once written.
bool writeSparse(const QString& path, qint64 size, const QList<TPiece>& pieces) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    bool ok = fd >= 0;
    for (const TPiece& piece : pieces)
        ok = ok && ::pwrite(fd, piece.bytes.constData(), size_t(piece.bytes.size()), off_t(piece.at)) == piece.bytes.size();
    ok = ok && ::ftruncate(fd, off_t(size)) == 0 && ::fsync(fd) == 0;
    if (fd >= 0)
        ::close(fd);
    return ok;
}

// Whether the file is `size` bytes that hold the pieces, zeros between them
// (read a piece at a time: the files are large).
bool holds(const QString& path, qint64 size, const QList<TPiece>& pieces) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() != size)
        return false;
    constexpr qint64 kWindow = 1024 * 1024;
    for (qint64 at = 0; at < size; at += kWindow) {
        QByteArray expected(std::min(kWindow, size - at), '\0');
        for (const TPiece& piece : pieces) {
            const qint64 from = std::max(at, piece.at);
            const qint64 to = std::min(at + expected.size(), piece.at + piece.bytes.size());
            if (from < to)
                std::memcpy(expected.data() + (from - at), piece.bytes.constData() + (from - piece.at), size_t(to - from));
        }
        if (file.read(expected.size()) != expected)
            return false;
    }
    return true;
}

// The blocks of the first `size` bytes that the pieces leave without data.
qint64 blocksWithoutData(qint64 size, const QList<TPiece>& pieces) {
    qint64 blocks = (size + kBlockSize - 1) / kBlockSize;
    for (const TPiece& piece : pieces) {
        const qint64 first = piece.at / kBlockSize;
        const qint64 end = std::min(size, piece.at + piece.bytes.size());
        if (end > piece.at)
            blocks -= (end + kBlockSize - 1) / kBlockSize - first;
    }
    return blocks;
}

// The blocks the file system takes to write `content` over a file of the
// old one's shape, as it reports them itself: a probe written and dropped.
qint64 blocksTakenBy(const QString& folder, qint64 oldSize, const QList<TPiece>& pieces, const QByteArray& content) {
    const QString probe = QDir(folder).filePath("probe");
    if (!writeSparse(probe, oldSize, pieces))
        return -1;
    const qint64 before = test::FreeBlocksOf(folder);
    const int fd = ::open(QFile::encodeName(probe).constData(), O_WRONLY | O_CLOEXEC);
    const bool written = fd >= 0 && ::pwrite(fd, content.constData(), size_t(content.size()), 0) == content.size() &&
                         ::fsync(fd) == 0;
    if (fd >= 0)
        ::close(fd);
    const qint64 after = test::FreeBlocksOf(folder);
    QFile::remove(probe);
    return written ? before - after : -1;
}

// Takes free blocks until exactly `target` are left: the disk filled, then
// the filler cut back to leave a little more, and that taken by small files
// whose blocks need no indirect block (their names made beforehand, so that
// no folder grows meanwhile). "" or why not.
QString leaveFree(const QString& folder, qint64 target) {
    const QString small = QDir(folder).filePath("small");
    if (!QDir().mkdir(small))
        return "no folder for the small files";
    constexpr int kSmallFiles = 200;
    for (int i = 0; i < kSmallFiles; ++i)
        if (!test::writeFile(QDir(small).filePath(QString::number(i)), {}))
            return "the small files could not be made";
    const QString filler = QDir(folder).filePath("filler");
    test::FillUp(filler);
    const qint64 cut = QFile(filler).size() - (target + 64) * kBlockSize;
    if (cut < 0 || !QFile::resize(filler, cut))
        return "the disk is too small for the room asked";
    for (int i = 0; i < kSmallFiles; ++i) {
        const qint64 over = test::FreeBlocksOf(folder) - target;
        if (over <= 0)
            return over == 0 ? QString() : "one block too many was taken";
        // At most the blocks an inode points to itself.
        if (!test::writeFile(QDir(small).filePath(QString::number(i)), QByteArray(std::min<qint64>(over, 12) * kBlockSize, 's')))
            return "a small file could not be written";
    }
    return "the small files did not take the room";
}

// A file system in a file, and on it an ini file of a size past the direct
// and single-indirect blocks, mostly holes: text at its start (with a hole
// among it), in some cases an island in the middle (in the double-indirect
// range). It has a second name, so a save writes it in place, here with a
// shorter text, which fills the holes.
class TSparseIni {
public:
    struct TShape {
        const char* type;
        QStringList options; // of mkfs
        qint64 oldSize;
        qint64 newSize;
        bool island;
    };
    explicit TSparseIni(const TShape& shape) : shape_(shape) {
        const qint64 imageSize = shape.newSize + shape.newSize / 64 + 8 * kMiB;
        folder_ = dir_.filePath("disk");
        if (!dir_.isValid() || !QDir().mkdir(folder_)) {
            failure_ = "no folder for the disk";
            return;
        }
        disk_ = std::make_unique<test::TSmallFileSystem>(folder_, dir_.filePath("disk.img"), imageSize, shape.type,
                                                         QStringList{"-b", "1024", "-N", "512"} + shape.options);
        if (!disk_->error().isEmpty())
            return;
        pieces_ = {{0, textOf("old", 6 * 1024)}, {9 * 1024, textOf("more", 3 * 1024)}};
        if (shape.island)
            pieces_.append({20 * kMiB, textOf("island", 4 * 1024)});
        file_ = QDir(folder_).filePath("big.ini");
        if (!writeSparse(file_, shape.oldSize, pieces_) ||
            ::link(QFile::encodeName(file_).constData(), QFile::encodeName(secondName()).constData()) != 0) {
            failure_ = "the ini file could not be made";
            return;
        }
        content_ = textOf("new", shape.newSize);
        needed_ = blocksTakenBy(folder_, shape.oldSize, pieces_, content_);
        if (needed_ <= 0)
            failure_ = "what the save takes could not be measured";
    }
    // Why the disk could not be mounted ("" when it is).
    QString mountRefused() const { return disk_ ? disk_->error() : QString(); }
    // What else went wrong ("" when all is ready).
    const QString& failure() const { return failure_; }

    test::TSmallFileSystem& disk() { return *disk_; }
    const QString& folder() const { return folder_; }
    const QString& file() const { return file_; }
    QString secondName() const { return QDir(folder_).filePath("second.ini"); }
    const QByteArray& content() const { return content_; }
    // Whether the ini file (by its second name) holds the old content, or
    // the new.
    bool holdsOld() const { return holds(secondName(), shape_.oldSize, pieces_); }
    bool holdsNew() const { return holds(secondName(), content_.size(), {{0, content_}}); }
    // The blocks the save takes, as the file system reports them.
    qint64 needed() const { return needed_; }
    // What the room check once asked: the missing blocks, 1/256 of them and 2.
    qint64 oldAllowance() const {
        const qint64 missing = blocksWithoutData(shape_.newSize, pieces_);
        return missing + missing / 256 + 2;
    }

private:
    TShape shape_;
    QTemporaryDir dir_;
    QString folder_;
    std::unique_ptr<test::TSmallFileSystem> disk_;
    QString failure_;
    QList<TPiece> pieces_;
    QString file_;
    QByteArray content_;
    qint64 needed_ = 0;
};

const QString kDiskFull = QStringLiteral("На диске не осталось места");

// Tells whether the file was written or cut while the watch lived.
class TWriteWatch {
public:
    explicit TWriteWatch(const QString& path) : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
        watching_ = fd_ >= 0 && ::inotify_add_watch(fd_, QFile::encodeName(path).constData(), IN_MODIFY) >= 0;
    }
    ~TWriteWatch() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    TWriteWatch(const TWriteWatch&) = delete;
    TWriteWatch& operator=(const TWriteWatch&) = delete;

    bool watching() const { return watching_; }
    bool written() const {
        char events[4096];
        return ::read(fd_, events, sizeof events) > 0;
    }

private:
    int fd_;
    bool watching_ = false;
};

// The disk has room for exactly `free` of the blocks the save takes. Past 64
// MiB the file systems find the blocks through triple-indirect blocks. The
// blocks are counted as these file systems take them: a save that fits
// completes, one that does not is refused before it writes the file.
TEST(InPlaceRoom, ASaveOverHolesCompletesOrIsRefusedBeforeItWritesTheFile) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "mounting a file system in a file needs root";
    enum TRoom { TheOldAllowance, Exact, OneBlockShort };
    const struct {
        TSparseIni::TShape shape;
        TRoom room;
    } cases[] = {
        // What the room check once asked is short of what the
        // triple-indirect blocks take.
        {{"ext2", {}, 70 * kMiB, 68000000, false}, TheOldAllowance},
        {{"ext3", {}, 70 * kMiB, 68000000, false}, TheOldAllowance},
        {{"ext4", {"-O", "^extents,^64bit"}, 70 * kMiB, 68000000, false}, TheOldAllowance},
        {{"ext2", {}, 70 * kMiB, 68000000, false}, Exact},
        // Within double-indirect blocks, some of which the island keeps.
        {{"ext2", {}, 42 * kMiB, 40000000, true}, Exact},
        {{"ext2", {}, 42 * kMiB, 40000000, true}, OneBlockShort},
    };
    for (const auto& c : cases) {
        const char* roomName[] = {"the old allowance", "exact", "one block short"};
        SCOPED_TRACE(QStringLiteral("%1, %2 bytes over %3, room %4")
                         .arg(c.shape.type)
                         .arg(c.shape.newSize)
                         .arg(c.shape.oldSize)
                         .arg(roomName[c.room])
                         .toStdString());
        TSparseIni ini(c.shape);
        if (!ini.mountRefused().isEmpty())
            GTEST_SKIP() << "a file system in a file could not be mounted here: " << ini.mountRefused().toStdString();
        ASSERT_TRUE(ini.failure().isEmpty()) << ini.failure().toStdString();
        const qint64 needed = ini.needed();
        if (c.room == TheOldAllowance) {
            ASSERT_LT(ini.oldAllowance(), needed) << "the case no longer shows what the old allowance left out";
        }
        const qint64 free = c.room == TheOldAllowance ? ini.oldAllowance() : c.room == Exact ? needed : needed - 1;
        const QString left = leaveFree(ini.folder(), free);
        ASSERT_TRUE(left.isEmpty()) << left.toStdString();

        const TWriteWatch watch(ini.file());
        ASSERT_TRUE(watch.watching());
        QString reason;
        const bool saved = WriteWholeFile(ini.file(), ini.content(), &reason);
        if (free >= needed) {
            EXPECT_TRUE(saved) << reason.toStdString();
            EXPECT_TRUE(ini.holdsNew());
        } else {
            EXPECT_FALSE(saved);
            EXPECT_EQ(reason, kDiskFull);
            EXPECT_TRUE(ini.holdsOld()) << "the old file was written over";
            EXPECT_FALSE(watch.written()) << "the save was refused only after it had written the file";
            EXPECT_EQ(test::FreeBlocksOf(ini.folder()), free) << "the refused save kept blocks of the disk";
        }
    }
}

// Without the privilege to take the blocks a file system keeps back: "" or
// why not.
QString dropResourcePrivilege() {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct caps[2]{};
    if (::syscall(SYS_capget, &header, caps) != 0)
        return "the privileges could not be read";
    caps[CAP_SYS_RESOURCE / 32].effective &= ~(1u << (CAP_SYS_RESOURCE % 32));
    return ::syscall(SYS_capset, &header, caps) == 0 ? "" : "the privilege could not be dropped";
}

// From now on this process is told, as by a file system that cannot say,
// nothing of where a file's holes are (SEEK_DATA and SEEK_HOLE answer
// EINVAL): "" or why not.
QString hideHoles() {
    sock_filter filter[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, AUDIT_ARCH_X86_64, 0, 5),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_lseek, 0, 3),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args[2])),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SEEK_DATA, 2, 0),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SEEK_HOLE, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EINVAL),
    };
    const sock_fprog program{static_cast<unsigned short>(std::size(filter)), filter};
    if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 || ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) != 0)
        return "the system calls could not be filtered";
    return "";
}

// Where the file system refuses blocks that the count let through, the
// blocks the save takes are claimed before the content is written: a
// refusal comes there and leaves the old file as it was and as long as it
// was, the blocks it took given back to the disk. The count is misled
// here by blocks that the file system keeps back for another user (root may
// not take them without the privilege to), or by a file system that does not
// show its holes. The save fills holes, and in one case grows the file too.
TEST(InPlaceRoom, BlocksTheFileSystemRefusesAfterTheCountLeaveTheFileAsItWas) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "mounting a file system in a file needs root";
    enum TMisled { KeptBack, HolesHidden };
    const struct {
        TMisled misled;
        qint64 oldSize;
        qint64 room; // the blocks the save takes, and this many more
    } cases[] = {
        {KeptBack, 70 * kMiB, 0},
        {KeptBack, 60 * kMiB, 0},
        {HolesHidden, 70 * kMiB, -1},
        {HolesHidden, 70 * kMiB, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1, over %2 bytes, room %3")
                         .arg(c.misled == KeptBack ? "blocks kept back" : "holes hidden")
                         .arg(c.oldSize)
                         .arg(c.room)
                         .toStdString());
        TSparseIni ini({"ext2", {"-m", "5"}, c.oldSize, 68000000, false});
        if (!ini.mountRefused().isEmpty())
            GTEST_SKIP() << "a file system in a file could not be mounted here: " << ini.mountRefused().toStdString();
        ASSERT_TRUE(ini.failure().isEmpty()) << ini.failure().toStdString();
        const qint64 free = ini.needed() + c.room;
        const QString left = leaveFree(ini.folder(), free);
        ASSERT_TRUE(left.isEmpty()) << left.toStdString();
        if (c.misled == KeptBack) {
            // The blocks kept back (5 %) are another user's from now on.
            const QString remounted = ini.disk().remount("resuid=1");
            ASSERT_TRUE(remounted.isEmpty()) << remounted.toStdString();
        }
        const test::ChildRun run = test::RunInChild(
            [&]() -> QString {
                const QString misled = c.misled == KeptBack ? dropResourcePrivilege() : hideHoles();
                if (!misled.isEmpty())
                    return misled;
                QString reason;
                return WriteWholeFile(ini.file(), ini.content(), &reason) ? "" : reason;
            },
            300);
        ASSERT_TRUE(run.finished);
        if (c.misled == HolesHidden && c.room >= 0) {
            EXPECT_EQ(run.output, QString());
            EXPECT_TRUE(ini.holdsNew());
            continue;
        }
        EXPECT_EQ(run.output, kDiskFull);
        EXPECT_TRUE(ini.holdsOld()) << "the old file was changed";
        // (Where the holes are not known, the blocks of pointers over them
        // may stay.)
        if (c.misled == KeptBack) {
            EXPECT_EQ(test::FreeBlocksOf(ini.folder()), free) << "the refused save kept blocks of the disk";
        }
    }
}

} // namespace
} // namespace tamsel::base
