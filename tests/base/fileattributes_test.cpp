// Saves keep who may open a file: a replaced file keeps the old one's ACL and
// extended attributes, and no other user can open it at any moment of the
// save unless the old file let that user; a new file gets what the folder's
// default ACL (or else the umask) gives a file made there, as the shell and
// every other program make it. The ACLs are real ones, set with setfacl, and
// the other users are real users of the system (by number), opening the
// files themselves.
#include "base/fileoutput.h"
#include "support/otherfileuser.h"
#include "support/testfiles.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace tamsel::base::fileattributes_test {
namespace {

// Ids of users and a group that need no account: the system goes by numbers.
constexpr uid_t kOwner = 61101;  // owns the files
constexpr uid_t kMember = 61102; // named in the ACLs
constexpr uid_t kPeer = 61103;   // another member of the group, named nowhere
constexpr uid_t kOutsider = 61104;
constexpr gid_t kGroup = 61110;

struct TUser {
    uid_t uid;
    std::vector<gid_t> groups; // the first is the user's own group
};
const TUser kMemberUser{kMember, {kMember, kGroup}};
const TUser kPeerUser{kPeer, {kPeer, kGroup}};
const TUser kOutsiderUser{kOutsider, {kOutsider}};

QByteArray native(const QString& path) { return QFile::encodeName(path); }

// Runs an ACL tool; "" when it did its work, else what it said.
QString runTool(const QString& tool, const QStringList& arguments, QString* output = nullptr) {
    QProcess p;
    p.start(tool, arguments);
    if (!p.waitForFinished(20000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return tool + ": " + QString::fromLocal8Bit(p.readAllStandardError()) + p.errorString();
    if (output)
        *output = QString::fromLocal8Bit(p.readAllStandardOutput());
    return QString();
}

// The file's ACL as getfacl shows it (numeric ids, without the file's name).
QString aclOf(const QString& path) {
    QString text;
    const QString error = runTool("getfacl", {"--omit-header", "--numeric", "--absolute-names", path}, &text);
    return error.isEmpty() ? text : error;
}

// 0 when `user` may open the file so, else the error number.
int openAs(const TUser& user, const QString& path, int flags) {
    test::TOtherFileUser as(user.uid, user.groups[0], user.groups);
    if (!as.Active())
        return -1;
    const int fd = ::open(native(path).constData(), flags | O_CLOEXEC);
    if (fd < 0)
        return errno;
    ::close(fd);
    return 0;
}

// What a user may do with a file: read it, write it.
struct TAccess {
    bool read, write;
    bool operator==(const TAccess&) const = default;
};
TAccess accessOf(const TUser& user, const QString& path) {
    return {openAs(user, path, O_RDONLY) == 0, openAs(user, path, O_WRONLY) == 0};
}
std::ostream& operator<<(std::ostream& out, const TAccess& a) {
    return out << (a.read ? "r" : "-") << (a.write ? "w" : "-");
}

QByteArray userAttribute(const QString& path) {
    char value[64] = {};
    const ssize_t n = ::getxattr(native(path).constData(), "user.origin", value, sizeof value);
    return n < 0 ? QByteArray() : QByteArray(value, int(n));
}

// Another user who tries, again and again, to open every file of the folder
// for reading, and counts the times the system let it.
class TReader {
public:
    TReader(const TUser& user, const QString& folder)
        : thread_([this, user, folder] {
              test::TOtherFileUser as(user.uid, user.groups[0], user.groups);
              if (!as.Active())
                  return;
              while (!stop_) {
                  for (const QString& name : QDir(folder).entryList(QDir::Files | QDir::Hidden)) {
                      const int fd = ::open(native(QDir(folder).filePath(name)).constData(), O_RDONLY | O_CLOEXEC);
                      if (fd >= 0) {
                          ++opened_;
                          ::close(fd);
                      }
                  }
              }
          }) {}
    ~TReader() { stop(); }
    // The opens that succeeded.
    int stop() {
        stop_ = true;
        if (thread_.joinable())
            thread_.join();
        return opened_;
    }

private:
    std::atomic<bool> stop_{false};
    std::atomic<int> opened_{0};
    std::thread thread_;
};

// Folders that every user may enter (0755), one for each case of a test.
class TFolders {
public:
    TFolders() { valid_ = dir_.isValid() && ::chmod(native(dir_.path()).constData(), 0755) == 0; }
    bool valid() const { return valid_; }
    // A new empty folder; empty when it could not be made.
    QString next() {
        const QString folder = dir_.filePath(QStringLiteral("f%1").arg(count_++));
        return QDir().mkdir(folder) && ::chmod(native(folder).constData(), 0755) == 0 ? folder : QString();
    }

private:
    QTemporaryDir dir_;
    bool valid_ = false;
    int count_ = 0;
};

// A file replaced by a save keeps its ACL, whatever it grants or takes away,
// and its user attribute; the user it shuts out cannot open the file, nor the
// temporary one, at any moment of many saves. The folder's default ACL, which
// the temporary file takes from its folder, never stands in for the old
// file's access.
TEST(FileAttributes, AReplacedFileKeepsItsAclAndAttributes) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "other users opening the files need root";
    const struct {
        const char* what;
        mode_t mode;
        QString acl;        // setfacl -m on the file; empty: none
        QString folderAcl;  // setfacl -d -m on its folder once the file is there; empty: none
        TUser shutOut;      // may not read it
        TAccess member, peer;
    } cases[] = {
        {"640 with u:member:--- (the member is in the file's group)", 0640, "u:61102:---", "", kMemberUser,
         {false, false}, {true, false}},
        {"660 with u:member:rw,g::--- (the mode's group bits are the mask)", 0660, "u:61102:rw,g::---", "", kPeerUser,
         {true, true}, {false, false}},
        {"640 without an ACL in a folder whose default ACL lets an outsider in", 0640, "", "u:61104:rw",
         kOutsiderUser, {true, false}, {true, false}},
    };
    TFolders folders;
    ASSERT_TRUE(folders.valid());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString folder = folders.next();
        ASSERT_FALSE(folder.isEmpty());
        const QString file = QDir(folder).filePath("secret.ini");
        ASSERT_TRUE(test::writeFile(file, "[db]\npassword=old\n"));
        ASSERT_EQ(::chown(native(file).constData(), kOwner, kGroup), 0);
        ASSERT_EQ(::chmod(native(file).constData(), c.mode), 0);
        if (!c.acl.isEmpty()) {
            ASSERT_EQ(runTool("setfacl", {"-m", c.acl, file}), QString());
        }
        if (!c.folderAcl.isEmpty()) {
            ASSERT_EQ(runTool("setfacl", {"-d", "-m", c.folderAcl, folder}), QString());
        }
        ASSERT_EQ(::setxattr(native(file).constData(), "user.origin", "tamsel", 6, 0), 0);
        const QString acl = aclOf(file);
        ASSERT_EQ(accessOf(kMemberUser, file), c.member);
        ASSERT_EQ(accessOf(kPeerUser, file), c.peer);
        ASSERT_EQ(accessOf(c.shutOut, file), (TAccess{false, false}));
        struct stat before {};
        ASSERT_EQ(::stat(native(file).constData(), &before), 0);

        TReader reader(c.shutOut, folder);
        QString reason;
        struct stat after {};
        for (int save = 0; save < 200 && reason.isEmpty(); ++save) {
            WriteWholeFile(file, "[db]\npassword=" + QByteArray::number(save) + "\n", &reason);
            // (Later saves may get the first file's number again.)
            if (save == 0) {
                ASSERT_EQ(::stat(native(file).constData(), &after), 0);
                EXPECT_NE(after.st_ino, before.st_ino) << "not replaced by a new file";
            }
        }
        EXPECT_EQ(reader.stop(), 0) << "opens of the file or of a temporary one by the user it shuts out";
        ASSERT_EQ(reason, QString());

        ASSERT_EQ(::stat(native(file).constData(), &after), 0);
        EXPECT_EQ(after.st_mode, before.st_mode);
        EXPECT_EQ(after.st_uid, kOwner);
        EXPECT_EQ(after.st_gid, kGroup);
        EXPECT_EQ(aclOf(file), acl);
        EXPECT_EQ(userAttribute(file), "tamsel");
        EXPECT_EQ(accessOf(kMemberUser, file), c.member);
        EXPECT_EQ(accessOf(kPeerUser, file), c.peer);
        EXPECT_EQ(accessOf(c.shutOut, file), (TAccess{false, false}));
        EXPECT_EQ(test::readFile(file), "[db]\npassword=199\n");
        EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{"secret.ini"});
    }
}

// A file whose attributes the user may not read (a file the user may write,
// not read) cannot be given them by a new file: it is written in place, and
// keeps them.
TEST(FileAttributes, AFileWhoseAttributesCannotBeReadIsWrittenInPlace) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "a file of another user is made as root";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_EQ(::chmod(native(dir.path()).constData(), 0755), 0);
    const QString folder = dir.filePath("own");
    ASSERT_TRUE(QDir().mkdir(folder));
    ASSERT_EQ(::chown(native(folder).constData(), kMember, kMember), 0);
    const QString file = QDir(folder).filePath("drop.txt");
    ASSERT_TRUE(test::writeFile(file, "old"));
    ASSERT_EQ(::setxattr(native(file).constData(), "user.origin", "tamsel", 6, 0), 0);
    ASSERT_EQ(::chown(native(file).constData(), kMember, kMember), 0);
    ASSERT_EQ(::chmod(native(file).constData(), 0200), 0);
    struct stat before {};
    ASSERT_EQ(::stat(native(file).constData(), &before), 0);
    {
        test::TOtherFileUser member(kMember, kMember, {kMember});
        ASSERT_TRUE(member.Active());
        QString reason;
        EXPECT_TRUE(WriteWholeFile(file, "new", &reason)) << reason.toStdString();
    }
    struct stat after {};
    ASSERT_EQ(::stat(native(file).constData(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino) << "replaced by a file without the attribute";
    EXPECT_EQ(userAttribute(file), "tamsel");
    EXPECT_EQ(test::readFile(file), "new");
}

// A file a save creates gets what a file made there with open(O_CREAT, 0666)
// gets, as the shell makes it: the folder's default ACL, else the umask.
TEST(FileAttributes, ANewFileGetsWhatTheFolderGivesAFileMadeThere) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "other users opening the files need root";
    const struct {
        const char* what;
        QString folderAcl; // setfacl -d -m; empty: none
        mode_t umask;
        mode_t mode;
        TAccess member, outsider;
    } cases[] = {
        {"d:g::---,d:o::--- under umask 022", "g::---,o::---", 022, 0600, {false, false}, {false, false}},
        {"d:u:member:rw under umask 077", "u:61102:rw", 077, 0664, {true, true}, {true, false}},
        {"no default ACL, umask 027", "", 027, 0640, {false, false}, {false, false}},
        {"no default ACL, umask 022", "", 022, 0644, {true, false}, {true, false}},
    };
    TFolders folders;
    ASSERT_TRUE(folders.valid());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString folder = folders.next();
        ASSERT_FALSE(folder.isEmpty());
        if (!c.folderAcl.isEmpty()) {
            ASSERT_EQ(runTool("setfacl", {"-d", "-m", c.folderAcl, folder}), QString());
        }
        const mode_t saved = ::umask(c.umask);
        const QString made = QDir(folder).filePath("made.txt");
        const int fd = ::open(native(made).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        const QString file = QDir(folder).filePath("saved.txt");
        QString reason;
        const bool ok = WriteWholeFile(file, "new", &reason);
        ::umask(saved);
        ASSERT_GE(fd, 0);
        ::close(fd);
        ASSERT_TRUE(ok) << reason.toStdString();
        struct stat st {};
        ASSERT_EQ(::stat(native(file).constData(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, c.mode);
        ASSERT_EQ(::stat(native(made).constData(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, c.mode) << "the case's table is wrong";
        EXPECT_EQ(aclOf(file), aclOf(made));
        EXPECT_EQ(accessOf(kMemberUser, file), c.member);
        EXPECT_EQ(accessOf(kOutsiderUser, file), c.outsider);
    }
}

} // namespace
} // namespace tamsel::base::fileattributes_test
