// FILEWORK's functions without an area handle: directories, disks, path
// names and the process-wide file search.
#include "script/host/lib_filework.h"

#include "data/datamd.h"
#include "script/engine/rtl_datetime.h"
#include "script/host/lib_sqldataset_values.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStorageInfo>

namespace tamsel::host {

namespace rtl = engine::rtl;

namespace {

// Every directory failure is raised as data::EDataError, with the path the script gave appended to
// the message.
[[noreturn]] void RaiseDirError(const QString& message) { throw data::EDataError(message); }

// Search attribute bits. AttributesOf sets only faSymLink, faDirectory, faHidden and faReadOnly;
// FindFirst builds its exclusion mask from these bits.
enum : qint32 {
    faReadOnly = 1,
    faHidden = 2,
    faSysFile = 4,
    faVolumeID = 8,
    faDirectory = 16,
    faArchive = 32,
    faSymLink = 64,
};

// The system error codes of a search.
constexpr qint32 kFileNotFound = 2;
// FindFirst returns kPathNotFound when the folder is missing and kFileNotFound when nothing
// matches; NextMatch returns kNoMoreFiles once the list runs out.
constexpr qint32 kPathNotFound = 3;
constexpr qint32 kNoMoreFiles = 18;

// Only '/' separates path parts, so a backslash is an ordinary character of a name.
bool IsSeparator(QChar c) { return c == QLatin1Char('/'); }

// The "//server/share" part of a network name; empty otherwise.
QString DrivePart(const QString& name) {
    // For "//srv/share/dir/a.txt", the next '/' after index 2 is at 5 and the one after that is at
    // 11, giving "//srv/share". "//srv" and "//srv/share" come back whole, and "///x" gives empty.
    if (!name.startsWith(QLatin1String("//")) || name.size() < 3 || IsSeparator(name.at(2)))
        return QString();
    const qsizetype server = name.indexOf(QLatin1Char('/'), 2);
    if (server < 0)
        return name;
    const qsizetype share = name.indexOf(QLatin1Char('/'), server + 1);
    return share < 0 ? name : name.left(share);
}

// Index of the last separator; -1 when none.
qsizetype LastSeparator(const QString& name) { return name.lastIndexOf(QLatin1Char('/')); }

// Keeps the trailing separator: "a/b/c.txt" gives "a/b/", and a name with no separator gives
// empty.
QString ExtractPath(const QString& name) { return name.left(LastSeparator(name) + 1); }

// "/a/b.txt" gives "/a", "/x" gives "/", and "//srv/share/f" gives "//srv/share/" because the
// separator sits right after the 11-character drive part.
QString ExtractDir(const QString& name) {
    const qsizetype i = LastSeparator(name);
    if (i < 0)
        return QString();
    // The root and a network share keep their separator.
    const QString drive = DrivePart(name);
    if (i == 0 || (!drive.isEmpty() && i == drive.size()))
        return name.left(i + 1);
    return name.left(i);
}

// The text after the last separator, or the whole name when there is none.
QString ExtractName(const QString& name) { return name.mid(LastSeparator(name) + 1); }

// The dot must come after the last separator: "a.tar.gz" gives ".gz", but "dir.v/file" and a name
// without a dot give empty.
QString ExtractExt(const QString& name) {
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot > LastSeparator(name) ? name.mid(dot) : QString();
}

// Resolves a relative name against the current folder. cleanPath folds "." and "..", and a
// trailing '/' it drops is put back: with current "/home/u", "docs/../x/" gives "/home/u/x/",
// while "/" is not doubled.
QString ExpandName(const QString& name) {
    if (name.isEmpty())
        return QString();
    QString full = QDir::cleanPath(QDir::current().absoluteFilePath(name));
    if (name.endsWith(QLatin1Char('/')) && !full.endsWith(QLatin1Char('/')))
        full += QLatin1Char('/');
    return full;
}

// The folder that stands for a drive number; empty for a drive that does
// not exist here.
QString DriveFolder(qint32 drive) {
    // Only drives 0 and 3 have a folder. Any other drive gives empty, which FILEDISKFREE and
    // FILEDISKSIZE report as -1.
    if (drive == 0)
        return QDir::currentPath();
    if (drive == 3)
        return QStringLiteral("/");
    return QString();
}

// Keeps the low 32 bits as a signed value: 5 GiB (0x140000000) gives 1073741824, and 3 GiB
// (0xC0000000) gives -1073741824.
qint32 Cut32(qint64 v) { return qint32(quint32(quint64(v) & 0xFFFFFFFFu)); }

// ---------------------------------------------------------------------------
// The process-wide search record.

struct TSearchRecord {
    QDateTime Time;
    qint64 Size = 0;
    qint32 Attr = 0;
    QString Name;
    qint32 ExcludeAttr = 0;
    // The matches still to come.
    QFileInfoList Pending;
    // Set only after FindFirst has listed an existing folder. While it is false, FILEFINDNEXT
    // answers kNoMoreFiles.
    bool Active = false;
};

// A single function-local record for the whole process: every FILEFIND call shares it, so a new
// FindFirst ends the previous search.
TSearchRecord& Search() {
    static TSearchRecord record;
    return record;
}

qint32 AttributesOf(const QFileInfo& info) {
    qint32 attr = 0;
    if (info.isSymLink())
        attr |= faSymLink;
    if (info.isDir())
        attr |= faDirectory;
    // A leading dot counts as hidden, and readonly means not writable by this process.
    if (info.fileName().startsWith(QLatin1Char('.')))
        attr |= faHidden;
    if (!info.isWritable())
        attr |= faReadOnly;
    return attr;
}

// Takes the next match whose attributes the mask allows; the error code.
qint32 NextMatch() {
    TSearchRecord& s = Search();
    // Entries whose bits meet ExcludeAttr are skipped. On kNoMoreFiles the fields still hold the
    // last match.
    while (!s.Pending.isEmpty()) {
        const QFileInfo info = s.Pending.takeFirst();
        const qint32 attr = AttributesOf(info);
        if (attr & s.ExcludeAttr)
            continue;
        s.Attr = attr;
        s.Name = info.fileName();
        s.Size = info.isDir() ? 0 : info.size();
        s.Time = info.lastModified();
        return 0;
    }
    return kNoMoreFiles;
}

qint32 FindFirst(const QString& path, qint32 attr) {
    FileFindClose();
    TSearchRecord& s = Search();
    // Plain files, readonly ones included, always pass. For attr 16 the mask is ~16 & 94 = 78, so
    // hidden, system and volume entries and links are excluded while directories pass. For attr 0
    // the mask is 94.
    s.ExcludeAttr = ~attr & (faHidden | faSysFile | faVolumeID | faDirectory | faSymLink);
    QString folder = ExtractDir(path);
    QString pattern = ExtractName(path);
    if (folder.isEmpty())
        folder = ExtractPath(path).isEmpty() ? QStringLiteral(".") : QStringLiteral("/");
    // As a QDir wildcard, "*.*" would need a dot, so it becomes "*" to match names without an
    // extension too.
    if (pattern == QLatin1String("*.*"))
        pattern = QStringLiteral("*");
    const QDir dir(folder);
    if (!dir.exists())
        return kPathNotFound;
    // For example "dir/": the folder exists, but there is no name to match.
    if (pattern.isEmpty())
        return kFileNotFound;
    // The whole listing is taken at once, sorted by name. Hidden and system entries are included
    // so that the mask decides, and "." and ".." are left out.
    s.Pending = dir.entryInfoList({pattern}, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                  QDir::Name);
    s.Active = true;
    const qint32 code = NextMatch();
    // An empty or fully excluded listing reads as kFileNotFound here, but as kNoMoreFiles from
    // later FILEFINDNEXT calls.
    return code == kNoMoreFiles ? kFileNotFound : code;
}

QVariant SearchValue(qint32 which) {
    const TSearchRecord& s = Search();
    switch (which) {
    // Before any match, the time is 0.0. The size is cut to 32 bits, and an unknown index gives a
    // null value.
    case 0: return s.Time.isValid() ? QVariant(s.Time) : QVariant(0.0);
    case 1: return QVariant(Cut32(s.Size));
    case 2: return QVariant(s.Attr);
    case 3: return s.Name;
    case 4: return QVariant(s.ExcludeAttr);
    default: return QVariant();
    }
}

} // namespace

void FileFindClose() {
    TSearchRecord& s = Search();
    // Resetting to a default record drops the pending matches and clears Active.
    s = TSearchRecord();
}

quint16 DispatchFileWorkDirs(TScriptEngine* engine, void*, TProcedure* proc, TVarList* params,
                             TScriptVariant* result) {
    return GuardedCall(engine, true, [&]() -> quint16 {
        const QString n = CalledName(proc);
        auto s = [&](int i) { return ArgStr(params, i); };
        if (n == QLatin1String("FILEGETDIR")) {
            // Drives 0 and 3 give the current folder, and any other number gives "/".
            const qint32 drive = ArgInt(params, 0);
            SetResultStr(result, drive == 0 || drive == 3 ? QDir::currentPath() : QStringLiteral("/"));
        } else if (n == QLatin1String("FILECHDIR")) {
            if (!QDir::setCurrent(s(0)))
                RaiseDirError(QStringLiteral("Cannot change to directory ") + s(0));
        } else if (n == QLatin1String("FILEMKDIR")) {
            // Refuses an empty name or one already in use by a file or folder. mkdir creates only
            // the last level, relative to the current folder.
            if (s(0).isEmpty() || QFileInfo::exists(s(0)) || !QDir().mkdir(s(0)))
                RaiseDirError(QStringLiteral("Cannot create directory ") + s(0));
        } else if (n == QLatin1String("FILERMDIR")) {
            // Only a directory is removed, and rmdir fails while it still holds entries.
            if (!QFileInfo(s(0)).isDir() || !QDir().rmdir(s(0)))
                RaiseDirError(QStringLiteral("Cannot remove directory ") + s(0));
        } else if (n == QLatin1String("FILEDISKFREE") || n == QLatin1String("FILEDISKSIZE")) {
            const QString folder = DriveFolder(ArgInt(params, 0));
            const QStorageInfo storage(folder);
            // Sizes over 2 GiB wrap through Cut32.
            if (folder.isEmpty() || !storage.isValid())
                SetResultInt(result, -1);
            else
                SetResultInt(result, Cut32(n == QLatin1String("FILEDISKFREE") ? storage.bytesAvailable()
                                                                               : storage.bytesTotal()));
        } else if (n == QLatin1String("FILEEXPANDNAME") || n == QLatin1String("FILEEXPANDUNCNAME")) {
            // Both names behave alike: a local expansion with no network lookup.
            SetResultStr(result, ExpandName(s(0)));
        } else if (n == QLatin1String("FILEEXTRACTDIR")) SetResultStr(result, ExtractDir(s(0)));
        else if (n == QLatin1String("FILEEXTRACTDRIVE")) SetResultStr(result, DrivePart(s(0)));
        else if (n == QLatin1String("FILEEXTRACTEXT")) SetResultStr(result, ExtractExt(s(0)));
        else if (n == QLatin1String("FILEEXTRACTNAME")) SetResultStr(result, ExtractName(s(0)));
        else if (n == QLatin1String("FILEEXTRACTPATH")) SetResultStr(result, ExtractPath(s(0)));
        else if (n == QLatin1String("FILEAGE")) {
            const QFileInfo info(s(0));
            if (!info.exists())
                RaiseDirError(QStringLiteral("No date for a missing file: ") + s(0));
            const QDateTime m = info.lastModified();
            // The file's local modification time becomes the script's real date-time value. A
            // folder passes the exists check too.
            SetResultReal(result, rtl::toDateTime(m.date(), m.time()));
        } else if (n == QLatin1String("FILEEXISTS")) {
            const QFileInfo info(s(0));
            // A folder does not count as an existing file.
            SetResultBool(result, info.exists() && !info.isDir());
        } else if (n == QLatin1String("FILEFINDFIRST")) {
            SetResultInt(result, FindFirst(s(0), ArgInt(params, 1)));
        } else if (n == QLatin1String("FILEFINDNEXT")) {
            SetResultInt(result, Search().Active ? NextMatch() : kNoMoreFiles);
        } else if (n == QLatin1String("FILEFINDGETRESULT")) {
            // A value is stored only when the call has a result to receive it.
            if (result)
                sqllib::VariantToScriptValue(engine, SearchValue(ArgInt(params, 0)), engine::FollowVarRef(result));
        } else if (n == QLatin1String("FILEFINDCLOSE")) {
            FileFindClose();
        }
        return 0;
    });
}

} // namespace tamsel::host
