// In-place saves near a full disk. On file systems that cannot reserve
// blocks ahead (ext2, ext3, and ext4 files without extents, which find a
// file's blocks through indirect, double- and triple-indirect blocks), a save
// that fills holes or grows the file completes where the disk has room for
// every block it adds, those the file system needs to find them included.
// Where it has not, the save is refused before it writes the file, or, where
// the file system refuses what the count let through, while it claims the
// blocks: the old file whole either way. On every file system a refused save,
// and one whose write fails part way, gives back what it claimed: the file as
// long as it was, with the blocks and holes it had, the old content in it,
// and the disk's free blocks as before.
#include "base/fileoutput.h"
#include "support/childrun.h"
#include "support/filesizelimit.h"
#include "support/smallfilesystem.h"
#include "support/testfiles.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <iterator>
#include <memory>
#include <vector>

#include <fcntl.h>
#include <linux/audit.h>
#include <linux/capability.h>
#include <linux/fiemap.h>
#include <linux/filter.h>
#include <linux/fs.h>
#include <linux/seccomp.h>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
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
    qint64 blockSize = 0;
    if (test::FreeBlocksOf(folder, &blockSize) < 0)
        return "the free blocks are not told";
    const QString small = QDir(folder).filePath("small");
    if (!QDir().mkdir(small))
        return "no folder for the small files";
    constexpr int kSmallFiles = 200;
    for (int i = 0; i < kSmallFiles; ++i)
        if (!test::writeFile(QDir(small).filePath(QString::number(i)), {}))
            return "the small files could not be made";
    const QString filler = QDir(folder).filePath("filler");
    test::FillUp(filler);
    const qint64 cut = QFile(filler).size() - (target + 64) * blockSize;
    if (cut < 0 || !QFile::resize(filler, cut))
        return "the disk is too small for the room asked";
    for (int i = 0; i < kSmallFiles; ++i) {
        const qint64 over = test::FreeBlocksOf(folder) - target;
        if (over <= 0)
            return over == 0 ? QString() : "one block too many was taken";
        // At most the blocks an inode points to itself.
        if (!test::writeFile(QDir(small).filePath(QString::number(i)), QByteArray(std::min<qint64>(over, 12) * blockSize, 's')))
            return "a small file could not be written";
    }
    return "the small files did not take the room";
}

// What a file is on the disk: its size, the blocks it takes (in 512-byte
// units, as the system counts them), and the byte ranges it has blocks for,
// as the file system tells them (FIEMAP), merged.
struct TAllocation {
    qint64 size = -1;
    qint64 blocks = -1;
    QList<QPair<qint64, qint64>> ranges;
    bool operator==(const TAllocation&) const = default;
};

std::ostream& operator<<(std::ostream& out, const TAllocation& a) {
    out << a.size << " bytes in " << a.blocks << " blocks of 512:";
    for (const auto& [from, to] : a.ranges)
        out << " [" << from << ", " << to << ")";
    return out;
}

TAllocation allocationOf(const QString& path) {
    TAllocation allocation;
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0) {
        if (fd >= 0)
            ::close(fd);
        return allocation;
    }
    allocation.size = st.st_size;
    allocation.blocks = st.st_blocks;
    std::vector<__u64> buffer((sizeof(fiemap) + 64 * sizeof(fiemap_extent)) / sizeof(__u64) + 1);
    auto* map = reinterpret_cast<fiemap*>(buffer.data());
    for (__u64 at = 0;;) {
        std::fill(buffer.begin(), buffer.end(), 0);
        map->fm_start = at;
        map->fm_length = FIEMAP_MAX_OFFSET - at;
        map->fm_flags = FIEMAP_FLAG_SYNC;
        map->fm_extent_count = 64;
        if (::ioctl(fd, FS_IOC_FIEMAP, map) != 0 || map->fm_mapped_extents == 0)
            break;
        for (__u32 i = 0; i < map->fm_mapped_extents; ++i) {
            const qint64 from = qint64(map->fm_extents[i].fe_logical);
            const qint64 to = from + qint64(map->fm_extents[i].fe_length);
            if (!allocation.ranges.isEmpty() && allocation.ranges.last().second == from)
                allocation.ranges.last().second = to;
            else
                allocation.ranges.append({from, to});
        }
        const fiemap_extent& last = map->fm_extents[map->fm_mapped_extents - 1];
        if (last.fe_flags & FIEMAP_EXTENT_LAST)
            break;
        at = last.fe_logical + last.fe_length;
    }
    ::close(fd);
    return allocation;
}

// Checks that the file has the size, the blocks and the holes it had, and
// takes no more blocks than it took but for at most `treeBlocks` blocks of
// the file system, which ext4 keeps in a file's extent tree once it grew
// (it never makes a tree shallower again); how many it keeps.
qint64 expectBlocksAsBefore(const QString& file, const TAllocation& before, qint64 treeBlocks = 0) {
    TAllocation now = allocationOf(file);
    struct statfs disk {};
    if (::statfs(QFile::encodeName(file).constData(), &disk) != 0) {
        ADD_FAILURE() << "the file system of " << file.toStdString() << " does not tell its block size";
        return 0;
    }
    const qint64 perBlock = qint64(disk.f_bsize) / 512;
    const qint64 kept = now.blocks > before.blocks ? (now.blocks - before.blocks) / perBlock : 0;
    EXPECT_LE(kept, treeBlocks) << "the file kept blocks: " << now << ", before " << before;
    now.blocks -= kept * perBlock;
    EXPECT_EQ(now, before) << "the file's blocks changed";
    return kept;
}

// A file system in a file, and on it an ini file: a sparse one of a size
// past the direct and single-indirect blocks, mostly holes, text at its start
// (with a hole among it), in some cases an island in the middle (in the
// double-indirect range), or blocks of zeros among its data and text at its
// end; or a dense one. It has a second name, so a save writes it in place,
// here with a text that fills the holes, or grows the file.
class TSparseIni {
public:
    enum class TOld { Sparse, Island, ZeroBlocks, Dense };
    struct TShape {
        const char* type;
        QStringList options; // of mkfs
        qint64 oldSize;
        qint64 newSize;
        TOld old = TOld::Sparse;
        qint64 blockSize = 1024;
        qint64 diskSize = 0; // 0: room for the new text and some more
    };
    explicit TSparseIni(const TShape& shape) : shape_(shape) {
        const qint64 imageSize = shape.diskSize > 0 ? shape.diskSize : shape.newSize + shape.newSize / 64 + 8 * kMiB;
        folder_ = dir_.filePath("disk");
        if (!dir_.isValid() || !QDir().mkdir(folder_)) {
            failure_ = "no folder for the disk";
            return;
        }
        disk_ = std::make_unique<test::TSmallFileSystem>(
            folder_, image(), imageSize, shape.type,
            QStringList{"-b", QString::number(shape.blockSize), "-N", "512"} + shape.options);
        if (!disk_->error().isEmpty())
            return;
        if (shape.old == TOld::Dense)
            pieces_ = {{0, textOf("old", shape.oldSize)}};
        else
            pieces_ = {{0, textOf("old", 6 * 1024)}, {9 * 1024, textOf("more", 3 * 1024)}};
        if (shape.old == TOld::Island)
            pieces_.append({20 * kMiB, textOf("island", 4 * 1024)});
        if (shape.old == TOld::ZeroBlocks)
            pieces_ += {{16 * 1024, QByteArray(8 * 1024, '\0')}, {shape.oldSize - 4 * 1024, textOf("end", 4 * 1024)}};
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
    // The file system unmounted and mounted again: "" or why not.
    QString mountAgain() {
        const QStringList commands[] = {{"umount", folder_}, {"mount", "-o", "loop", image(), folder_}};
        for (const QStringList& arguments : commands) {
            QProcess p;
            p.start(arguments.first(), arguments.mid(1));
            if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
                return arguments.first() + ": " + QString::fromLocal8Bit(p.readAllStandardError());
        }
        return "";
    }

private:
    QString image() const { return dir_.filePath("disk.img"); }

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
        {{"ext2", {}, 70 * kMiB, 68000000}, TheOldAllowance},
        {{"ext3", {}, 70 * kMiB, 68000000}, TheOldAllowance},
        {{"ext4", {"-O", "^extents,^64bit"}, 70 * kMiB, 68000000}, TheOldAllowance},
        {{"ext2", {}, 70 * kMiB, 68000000}, Exact},
        // Within double-indirect blocks, some of which the island keeps.
        {{"ext2", {}, 42 * kMiB, 40000000, TSparseIni::TOld::Island}, Exact},
        {{"ext2", {}, 42 * kMiB, 40000000, TSparseIni::TOld::Island}, OneBlockShort},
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

// Without the privileges (CAP_*): "" or why not.
QString dropPrivileges(std::initializer_list<int> privileges) {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct caps[2]{};
    if (::syscall(SYS_capget, &header, caps) != 0)
        return "the privileges could not be read";
    for (const int privilege : privileges)
        caps[privilege / 32].effective &= ~(1u << (privilege % 32));
    return ::syscall(SYS_capset, &header, caps) == 0 ? "" : "the privileges could not be dropped";
}

// From now on the system calls of this process go through `rules` (over
// seccomp_data; a call they do not answer is allowed): "" or why not.
QString filterCalls(std::vector<sock_filter> rules) {
    std::vector<sock_filter> filter = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, AUDIT_ARCH_X86_64, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    filter.insert(filter.end(), rules.begin(), rules.end());
    filter.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
    const sock_fprog program{static_cast<unsigned short>(filter.size()), filter.data()};
    if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 || ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) != 0)
        return "the system calls could not be filtered";
    return "";
}

// From now on this process is told, as by a file system that cannot say,
// nothing of a file's holes nor of its blocks (SEEK_DATA and SEEK_HOLE
// answer EINVAL, FIEMAP is not there): "" or why not.
QString hideHoles() {
    return filterCalls({
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_lseek, 0, 4),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args[2])),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SEEK_DATA, 1, 0),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SEEK_HOLE, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EINVAL),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_ioctl, 0, 3),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args[1])),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, FS_IOC_FIEMAP, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EOPNOTSUPP),
    });
}

// From now on this process cannot read its own limits (getrlimit fails), so
// a writer that looks at the file-size limit first finds none, and meets it
// only when a write is cut short there: "" or why not.
QString hideFileSizeLimit() {
    return filterCalls({
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_prlimit64, 1, 0),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_getrlimit, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EPERM),
    });
}

// Where the file system refuses blocks that the count let through, the
// blocks the save takes are claimed before the content is written: a
// refusal comes there and leaves the old file as it was, as long as it was,
// with the blocks it had (blocks of zeros among its data stay blocks), the
// blocks it took given back to the disk. The count is misled here by blocks
// that the file system keeps back for another user (root may not take them
// without the privilege to), or by a file system that tells nothing of a
// file's holes nor of its blocks. The save fills holes, and in one case
// grows the file too.
TEST(InPlaceRoom, BlocksTheFileSystemRefusesAfterTheCountLeaveTheFileAsItWas) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "mounting a file system in a file needs root";
    enum TMisled { KeptBack, HolesHidden };
    using TOld = TSparseIni::TOld;
    const struct {
        const char* type;
        TMisled misled;
        qint64 oldSize;
        TOld old;
        qint64 room; // the blocks the save takes, and this many more
    } cases[] = {
        {"ext2", KeptBack, 70 * kMiB, TOld::Sparse, 0},
        {"ext2", KeptBack, 60 * kMiB, TOld::Sparse, 0},
        {"ext2", KeptBack, 70 * kMiB, TOld::ZeroBlocks, 0},
        {"ext3", KeptBack, 70 * kMiB, TOld::ZeroBlocks, 0},
        {"ext2", HolesHidden, 70 * kMiB, TOld::Sparse, -1},
        {"ext2", HolesHidden, 70 * kMiB, TOld::Sparse, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1, %2, over %3 bytes%4, room %5")
                         .arg(c.type, c.misled == KeptBack ? "blocks kept back" : "holes hidden")
                         .arg(c.oldSize)
                         .arg(c.old == TOld::ZeroBlocks ? " with blocks of zeros" : "")
                         .arg(c.room)
                         .toStdString());
        TSparseIni ini({c.type, {"-m", "5"}, c.oldSize, 68000000, c.old});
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
        const TAllocation before = allocationOf(ini.file());
        const test::ChildRun run = test::RunInChild(
            [&]() -> QString {
                const QString misled = c.misled == KeptBack ? dropPrivileges({CAP_SYS_RESOURCE}) : hideHoles();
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
            expectBlocksAsBefore(ini.file(), before);
            EXPECT_EQ(test::FreeBlocksOf(ini.folder()), free) << "the refused save kept blocks of the disk";
        }
    }
}

// The blocks ext4 keeps back for its own needs, which no user takes: those
// of the file system the folder is on (0 where it does not tell).
qint64 keptBackByExt4(const QString& folder) {
    QProcess find;
    find.start("findmnt", {"-n", "-o", "SOURCE", "--target", folder});
    find.waitForFinished(30000);
    const QString device = QString::fromLocal8Bit(find.readAllStandardOutput()).trimmed().section('/', -1);
    QFile kept("/sys/fs/ext4/" + device + "/reserved_clusters");
    return kept.open(QIODevice::ReadOnly) ? kept.readAll().trimmed().toLongLong() : 0;
}

// Whether the folder takes new files: "" or why it could not be changed.
QString setFolderTakesFiles(const QString& folder, bool takes) {
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    int flags = 0;
    bool done = fd >= 0 && ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    flags = takes ? flags & ~FS_IMMUTABLE_FL : flags | FS_IMMUTABLE_FL;
    done = done && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    if (fd >= 0)
        ::close(fd);
    return done ? "" : "the folder's flags could not be set";
}

// A 9.5 MB save over a 10 MB ini file, sparse or dense
// (then shorter than the save), on a 50 MB ext4 (4 KiB blocks, and 1 KiB
// ones) that has fewer free blocks than the save takes, or as many as the
// count sees but fewer that this user may take (blocks kept back for
// another user). The save is refused, and the file is as it was (its text,
// its size, the blocks it has and the holes it has) and so is the disk's
// count of free blocks, then and after the file system is mounted again.
// Where the room is tried in an unnamed file first, a disk that runs out
// part way keeps nothing; where the folder takes no new files, the blocks
// are claimed in the file itself and given back from it, all but the blocks
// of its extent tree, which ext4 keeps as deep as it grew. With room to spare
// the save is made.
TEST(InPlaceRoom, ARefusedSaveGivesBackWhatItClaimed) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "mounting a file system in a file needs root";
    using TOld = TSparseIni::TOld;
    enum TRoom { Half, KeptBack, KeptBackNoNewFiles, Enough };
    const struct {
        qint64 blockSize;
        TOld old;
        TRoom room;
    } cases[] = {
        {4096, TOld::Sparse, Half},
        {1024, TOld::Sparse, Half},
        {4096, TOld::Dense, Half},
        {1024, TOld::Dense, Half},
        {4096, TOld::Sparse, KeptBack},
        {1024, TOld::Dense, KeptBack},
        {4096, TOld::Sparse, KeptBackNoNewFiles},
        {1024, TOld::Dense, KeptBackNoNewFiles},
        {4096, TOld::Sparse, Enough},
        {1024, TOld::Dense, Enough},
    };
    for (const auto& c : cases) {
        const char* roomName[] = {"half the room", "blocks kept back", "blocks kept back, no new files", "enough room"};
        SCOPED_TRACE(QStringLiteral("ext4 of %1-byte blocks, %2 old file, %3")
                         .arg(c.blockSize)
                         .arg(c.old == TOld::Dense ? "a dense" : "a sparse")
                         .arg(roomName[c.room])
                         .toStdString());
        const qint64 oldSize = c.old == TOld::Dense ? 1 * kMiB : 10 * kMiB;
        TSparseIni ini({"ext4", {"-m", "5"}, oldSize, 9500000, c.old, c.blockSize, 50 * kMiB});
        if (!ini.mountRefused().isEmpty())
            GTEST_SKIP() << "a file system in a file could not be mounted here: " << ini.mountRefused().toStdString();
        ASSERT_TRUE(ini.failure().isEmpty()) << ini.failure().toStdString();
        const qint64 room = c.room == Half ? ini.needed() / 2 : ini.needed();
        // Enough: besides the blocks ext4 keeps back, a few for the extent
        // tree that the blocks, found among the small files, take.
        const qint64 more = c.room == Enough ? keptBackByExt4(ini.folder()) + 4 : 0;
        const QString left = leaveFree(ini.folder(), room + more);
        ASSERT_TRUE(left.isEmpty()) << left.toStdString();
        // What the disk and the file were, counted afresh.
        const QString mounted = ini.mountAgain();
        ASSERT_TRUE(mounted.isEmpty()) << mounted.toStdString();
        if (c.room == KeptBack || c.room == KeptBackNoNewFiles) {
            const QString remounted = ini.disk().remount("resuid=1");
            ASSERT_TRUE(remounted.isEmpty()) << remounted.toStdString();
        }
        if (c.room == KeptBackNoNewFiles) {
            const QString locked = setFolderTakesFiles(ini.folder(), false);
            ASSERT_TRUE(locked.isEmpty()) << locked.toStdString();
        }
        const qint64 free = test::FreeBlocksOf(ini.folder());
        const TAllocation before = allocationOf(ini.file());

        const test::ChildRun run = test::RunInChild(
            [&]() -> QString {
                const bool keptBack = c.room == KeptBack || c.room == KeptBackNoNewFiles;
                if (const QString dropped = keptBack ? dropPrivileges({CAP_SYS_RESOURCE}) : ""; !dropped.isEmpty())
                    return dropped;
                QString reason;
                return WriteWholeFile(ini.file(), ini.content(), &reason) ? "" : reason;
            },
            300);
        ASSERT_TRUE(run.finished);
        setFolderTakesFiles(ini.folder(), true);
        if (c.room == Enough) {
            EXPECT_EQ(run.output, QString());
            EXPECT_TRUE(ini.holdsNew());
            continue;
        }
        EXPECT_EQ(run.output, kDiskFull);
        EXPECT_TRUE(ini.holdsOld()) << "the old file was changed";
        // Blocks of the file's extent tree that ext4 keeps (see above).
        const qint64 treeKept = expectBlocksAsBefore(ini.file(), before, c.room == KeptBackNoNewFiles ? 2 : 0);
        EXPECT_EQ(test::FreeBlocksOf(ini.folder()), free - treeKept) << "the refused save kept blocks of the disk";
        const QString remounted = ini.mountAgain();
        ASSERT_TRUE(remounted.isEmpty()) << remounted.toStdString();
        SCOPED_TRACE("mounted again");
        EXPECT_EQ(test::FreeBlocksOf(ini.folder()), free - treeKept) << "the refused save kept blocks of the disk";
        expectBlocksAsBefore(ini.file(), before, treeKept);
    }
}

// A write that fails part way, after the room was claimed (here a file-size
// limit that the save could not see beforehand cuts it short, as a disk that
// fills up would), puts the old file back: its text, its size, the blocks and
// the holes it had; the save fails with the reason. Where the old content
// could not be kept (a file the user may write but not read), the reason
// says that it could not be put back.
TEST(InPlaceWrite, AWriteThatFailsPartWayPutsTheOldFileBack) {
    using TOld = TSparseIni::TOld;
    const struct {
        TOld old;
        bool readable;
    } cases[] = {
        {TOld::Sparse, true},
        {TOld::Dense, true},
        {TOld::Dense, false},
    };
    const QString tooLarge = QStringLiteral("Файл слишком велик");
    for (const auto& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 old file%2")
                         .arg(c.old == TOld::Dense ? "a dense" : "a sparse")
                         .arg(c.readable ? "" : " that cannot be read")
                         .toStdString());
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QString file = dir.filePath("kept.ini");
        const qint64 oldSize = 800 * 1024;
        QList<TPiece> pieces{{0, textOf("old", oldSize)}};
        if (c.old == TOld::Sparse)
            pieces = {{0, textOf("old", 64 * 1024)},
                      {256 * 1024, textOf("more", 64 * 1024)},
                      {oldSize - 8 * 1024, textOf("end", 8 * 1024)}};
        ASSERT_TRUE(writeSparse(file, oldSize, pieces));
        const QString second = dir.filePath("second.ini");
        ASSERT_EQ(::link(QFile::encodeName(file).constData(), QFile::encodeName(second).constData()), 0);
        if (!c.readable) {
            ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), 0200), 0);
        }
        const TAllocation before = allocationOf(file);

        const test::ChildRun run = test::RunInChild(
            [&]() -> QString {
                // (Root reads any file: not without these privileges.)
                if (const QString dropped = dropPrivileges({CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH}); !dropped.isEmpty())
                    return dropped;
                test::TFileSizeLimit limit(512 * 1024);
                if (!limit.set())
                    return "the limit was refused";
                if (const QString hidden = hideFileSizeLimit(); !hidden.isEmpty())
                    return hidden;
                QString reason;
                return WriteWholeFile(file, textOf("new", 1200 * 1024), &reason) ? "saved" : reason;
            },
            60);
        ASSERT_TRUE(run.finished);
        ::chmod(QFile::encodeName(file).constData(), 0644);
        if (!c.readable) {
            EXPECT_EQ(run.output, tooLarge + QStringLiteral("; прежнее содержимое файла вернуть не удалось"))
                << "the reason does not say that the old file was not put back";
            continue;
        }
        EXPECT_EQ(run.output, tooLarge);
        EXPECT_TRUE(holds(file, oldSize, pieces)) << "the old file was not put back";
        expectBlocksAsBefore(file, before, 2);
    }
}

} // namespace
} // namespace tamsel::base
