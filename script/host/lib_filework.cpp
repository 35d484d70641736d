#include "script/host/lib_filework.h"

#include "base/systemreason.h"
#include "base/writeall.h"
#include "data/datamd.h"
#include "script/engine/memory.h"
#include "script/engine/rtl_outcome.h"
#include "script/engine/rtl_transform.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace tamsel::host {

namespace rtl = engine::rtl;

namespace {

[[noreturn]] void Raise(const QString& message) { throw data::EDataError(message); }

const QString kTextOnly = QStringLiteral("This function can work with Text Files only");
const QString kUntypedOnly = QStringLiteral("This function can work with non Text Files only");

void RequireText(const TFileArea& a) {
    if (!a.IsText)
        Raise(kTextOnly);
}
void RequireUntyped(const TFileArea& a) {
    if (a.IsText)
        Raise(kUntypedOnly);
}

void RequireOpen(const TFileArea& a) {
    if (a.Mode == TFileArea::Closed)
        Raise(QStringLiteral("File not open: ") + a.AssignedName);
}
void RequireInput(const TFileArea& a) {
    RequireOpen(a);
    if (a.Mode == TFileArea::Output)
        Raise(QStringLiteral("File not open for input: ") + a.AssignedName);
}
void RequireOutput(const TFileArea& a) {
    RequireOpen(a);
    if (a.Mode == TFileArea::Input)
        Raise(QStringLiteral("File not open for output: ") + a.AssignedName);
}

// "<what> <file>: <reason>", the reason already in the user's language.
QString FailureText(const QString& what, const QString& fileName, const QString& reason) {
    return QStringLiteral("%1 %2: %3").arg(what, fileName, reason);
}

[[noreturn]] void RaiseWithReason(const QString& what, const QString& fileName, const QString& reason) {
    Raise(FailureText(what, fileName, reason));
}

// The same with a reason as Qt words it, given in the user's language.
[[noreturn]] void RaiseSystemError(const QString& what, const QString& fileName, const QString& qtReason) {
    RaiseWithReason(what, fileName, base::SystemReason(qtReason));
}

const QString kWriteFailed = QStringLiteral("Не удалось записать файл");

// Writes out what a text area gathered; raises with the system's reason.
void FlushOrRaise(TFileArea& a) {
    if (const int error = a.flushPending())
        RaiseWithReason(kWriteFailed, a.AssignedName, base::SystemReason(error));
}

// Closes the area's file; a failure to write out what was written to it ends
// the call with the file's name and the reason (the area is closed anyway).
void CloseOrRaise(TFileArea& a) {
    const QString reason = a.close();
    if (!reason.isEmpty())
        RaiseWithReason(kWriteFailed, a.AssignedName, reason);
}

void Open(TFileArea& a, QIODevice::OpenMode mode, TFileArea::TMode as, bool mustExist) {
    CloseOrRaise(a);
    if (a.AssignedName.isEmpty())
        Raise(QStringLiteral("No file name is assigned"));
    a.File.setFileName(a.AssignedName);
    if (mustExist && !QFileInfo::exists(a.AssignedName))
        Raise(QStringLiteral("File not found: ") + a.AssignedName);
    // Unbuffered: every write goes through WriteBytes, which sees that the
    // system took each byte (Qt's own buffer would stop at a short write and
    // forget why).
    if (!a.File.open(mode | QIODevice::Unbuffered))
        RaiseSystemError(QStringLiteral("Не удалось открыть файл"), a.AssignedName, a.File.errorString());
    a.Mode = as;
}

// ---------------------------------------------------------------------------
// What a read may take. A text read from a file is held twice while it is
// read (the bytes or the decoded buffer, and the script's text made of
// them), and a script's text is no longer than rtl::kMaxTextLength: a read
// that the run's memory budget could not hold is refused with "out of
// memory" before the bytes are read, not after they filled the memory.

constexpr qint64 kChunkBytes = 64 * 1024;

// Refuses a text of `characters` that is read through `bytesPerCharacter`
// bytes of storage besides its own two. Reads of a chunk or less pass: what
// they hold is checked as any text a script stores.
void RequireRoomForText(qint64 characters, qint64 bytesPerCharacter) {
    if (characters > kChunkBytes &&
        (characters > rtl::kMaxTextLength || engine::memory::WouldExceed(characters * (2 + bytesPerCharacter))))
        engine::memory::ThrowOutOfMemory();
}

// The fewest characters the rest of a UTF-8 file can decode to (three bytes
// a character), with what is buffered.
qint64 FewestCharactersLeft(TFileArea& a) {
    return (a.Buffer.size() - a.BufferPos) + std::max<qint64>(a.File.size() - a.File.pos(), 0) / 3;
}

// ---------------------------------------------------------------------------
// Text input over the decoded buffer.

// True when at least n characters are buffered (fewer only at the file's end).
// A buffer that would pass what the budget holds is refused before it grows.
void Fill(TFileArea& a, qsizetype n) {
    while (a.Buffer.size() - a.BufferPos < n && !a.File.atEnd()) {
        RequireRoomForText(a.Buffer.size() - a.BufferPos + kChunkBytes, 2);
        const QByteArray chunk = a.File.read(kChunkBytes);
        if (chunk.isEmpty())
            break;
        if (a.BufferPos > 0) {
            a.Buffer.remove(0, a.BufferPos);
            a.BufferPos = 0;
        }
        a.Buffer += a.Decoder.decode(chunk);
    }
}

bool TextEof(TFileArea& a) {
    Fill(a, 1);
    return a.BufferPos >= a.Buffer.size();
}

// The next character; only valid when not at the end.
QChar Peek(TFileArea& a) { return a.Buffer.at(a.BufferPos); }

bool IsLineEnd(QChar c) { return c == QLatin1Char('\n') || c == QLatin1Char('\r'); }

bool TextEoln(TFileArea& a) { return TextEof(a) || IsLineEnd(Peek(a)); }

// The rest of the current line; the line end stays.
QString ReadLineRest(TFileArea& a) {
    QString s;
    while (!TextEoln(a)) {
        const qsizetype from = a.BufferPos;
        qsizetype to = from;
        while (to < a.Buffer.size() && !IsLineEnd(a.Buffer.at(to)))
            ++to;
        RequireRoomForText(s.size() + (to - from), 2);
        s += a.Buffer.mid(from, to - from);
        a.BufferPos = to;
    }
    return s;
}

void SkipLineEnd(TFileArea& a) {
    if (TextEof(a))
        return;
    if (Peek(a) == QLatin1Char('\r')) {
        ++a.BufferPos;
        if (!TextEof(a) && Peek(a) == QLatin1Char('\n'))
            ++a.BufferPos;
    } else if (Peek(a) == QLatin1Char('\n')) {
        ++a.BufferPos;
    }
}

QString ReadChars(TFileArea& a, qsizetype count) {
    RequireRoomForText(std::min<qint64>(count, FewestCharactersLeft(a)), 2);
    Fill(a, count);
    const QString s = a.Buffer.mid(a.BufferPos, count);
    a.BufferPos += s.size();
    return s;
}

void SkipBlanks(TFileArea& a, bool lineEnds) {
    while (!TextEof(a)) {
        const QChar c = Peek(a);
        if (c == QLatin1Char(' ') || c == QLatin1Char('\t') || (lineEnds && IsLineEnd(c)))
            ++a.BufferPos;
        else
            break;
    }
}

// A text file written from its start to its end gathers its writes (a
// script writes a value at a time); any other area writes through at its
// position, which the file then stands after.
void WriteBytes(TFileArea& a, const QByteArray& bytes) {
    if (a.IsText && a.Mode == TFileArea::Output) {
        a.Pending.append(bytes);
        if (a.Pending.size() >= kChunkBytes)
            FlushOrRaise(a);
        return;
    }
    const qint64 at = a.File.pos();
    if (const int error = base::WriteAll(a.File.handle(), bytes.constData(), size_t(bytes.size())))
        RaiseWithReason(kWriteFailed, a.AssignedName, base::SystemReason(error));
    a.File.seek(at + bytes.size());
}

QString ReadBytes(TFileArea& a, qint32 count) {
    if (count <= 0)
        return QString();
    if (a.File.pos() + count > a.File.size())
        Raise(QStringLiteral("Read beyond end of file: ") + a.AssignedName);
    RequireRoomForText(count, 1);
    const QByteArray bytes = a.File.read(count);
    if (bytes.size() != count)
        RaiseSystemError(QStringLiteral("Не удалось прочитать файл"), a.AssignedName, a.File.errorString());
    return rtl::bytesToText(bytes);
}

constexpr const char* kFileWorkDeclarations[] = {
    "function FileCreateArea(FileAreaName:string;AsTextFile:boolean):integer",
    "function FileFindArea(FileAreaName:string):integer",
    "function FileFreeArea(File:integer):boolean",
    "procedure FileAssign(File:integer;FileName:string)",
    "procedure FileReset(File:integer)",
    "procedure FileRewrite(File:integer)",
    "procedure FileAppend(File:integer)",
    "procedure FileClose(File:integer)",
    "function FileRead(File:integer;Count:integer):string",
    "function FileReadLn(File:integer):string",
    "procedure FileWrite(File:integer;S:string)",
    "procedure FileWriteLn(File:integer;S:string)",
    "function FileEOF(File:integer):boolean",
    "function FileEOLn(File:integer):boolean",
    "function FileSeekEOF(File:integer):boolean",
    "function FileSeekEOLn(File:integer):boolean",
    "procedure FileSeek(File:integer;Distance:integer)",
    "function FileSize(File:integer):integer",
    "procedure FileTrancate(File:integer)",
    "procedure FileFlush(File:integer)",
    "function FilePos(File:integer):integer",
    "procedure FileErase(File:integer)",
    "procedure FileRename(File:integer;NewName:string)",
};

// The functions without an area handle (lib_filework_dirs.cpp).
constexpr const char* kFileWorkDirDeclarations[] = {
    "function FileGetDir(File:integer):string",
    "procedure FileChDir(Dir:string)",
    "procedure FileMkDir(Dir:string)",
    "procedure FileRmDir(Dir:string)",
    "function FileDiskFree(Disk:integer):integer",
    "function FileDiskSize(Disk:integer):integer",
    "function FileExpandName(FileName:string):string",
    "function FileExpandUNCName(FileName:string):string",
    "function FileExtractDir(FileName:string):string",
    "function FileExtractDrive(FileName:string):string",
    "function FileExtractExt(FileName:string):string",
    "function FileExtractName(FileName:string):string",
    "function FileExtractPath(FileName:string):string",
    "function FileAge(FileName:string):TDateTime",
    "function FileExists(FileName:string):boolean",
    "function FileFindFirst(Path:string;Attr:integer):integer",
    "function FileFindNext:integer",
    "function FileFindGetResult(pValue:TFileInfoRecVal):variant",
    "procedure FileFindClose",
};

void RegisterFileWorkTypes(TScriptEngine* engine) {
    DeclareIntegerTypes(engine, {"TFileInfoRecVal"});
    DeclareIntConstants(engine, {{"fvTime", 0}, {"fvSize", 1}, {"fvAttr", 2}, {"fvName", 3}, {"fvExcludeAttr", 4},
                                 {"fvMode", 5}, {"fvPathOnly", 6}, {"fvPattern", 7}});
    DeclareIntConstants(engine, {{"faReadOnly", 1}, {"faHidden", 2}, {"faSysFile", 4}, {"faVolumeID", 8},
                                 {"faDirectory", 16}, {"faArchive", 32}, {"faAnyFile", 63}, {"faSymLink", 64}});
}

} // namespace

QString TFileArea::close() {
    QString reason;
    if (Mode != Closed) {
        // Closing writes out what is gathered; the file remembers a failure
        // of the system's close.
        if (const int error = flushPending())
            reason = base::SystemReason(error);
        File.close();
        if (reason.isEmpty() && File.error() != QFileDevice::NoError)
            reason = base::SystemReason(File.errorString());
    }
    Pending.clear();
    Mode = Closed;
    Buffer.clear();
    BufferPos = 0;
    Decoder.resetState();
    return reason;
}

int TFileArea::flushPending() {
    if (Pending.isEmpty())
        return 0;
    size_t taken = 0;
    const int error = base::WriteAll(File.handle(), Pending.constData(), size_t(Pending.size()), &taken);
    Pending.remove(0, qsizetype(taken));
    return error;
}

QString TFileArea::Release() {
    const QString reason = close();
    return reason.isEmpty() ? QString() : FailureText(kWriteFailed, AssignedName, reason);
}

int FileCreateArea(const QString& name, bool asText) {
    return CreateNamedObject(data::DataMd().FileAreas, data::rkFileAreas, name, [asText] {
        auto a = std::make_unique<TFileArea>();
        a->IsText = asText;
        return a;
    });
}

int FileFindArea(const QString& name) { return data::DataMd().FileAreas.find(name); }

bool FileFreeArea(int handle) {
    data::TDataMd& md = data::DataMd();
    if (md.FileAreas.isLive(handle)) {
        data::TObjectEntry& e = md.FileAreas[handle];
        // The area goes whatever its file answers; a file that could not
        // take what was written to it is told after.
        QString fileName;
        QString reason;
        if (auto* area = dynamic_cast<TFileArea*>(e.Object.get())) {
            fileName = area->AssignedName;
            reason = area->close();
        }
        e.Name.clear();
        e.Object.reset();
        if (!reason.isEmpty())
            RaiseWithReason(kWriteFailed, fileName, reason);
    }
    return true;
}

TFileArea& FileAreaOf(int handle) {
    data::TDataMd& md = data::DataMd();
    TFileArea* a = md.FileAreas.isLive(handle) ? dynamic_cast<TFileArea*>(md.FileAreas[handle].Object.get())
                                               : nullptr;
    if (!a)
        data::RaiseInvalidHandle(handle);
    return *a;
}

void RegisterFileWorkUnit(TScriptEngine* engine) {
    RegisterFileWorkTypes(engine);
    for (const char* d : kFileWorkDeclarations)
        engine->RegisterNativeFunction(DispatchFileWork, NativeDeclaration(d), nullptr);
    for (const char* d : kFileWorkDirDeclarations)
        engine->RegisterNativeFunction(DispatchFileWorkDirs, NativeDeclaration(d), nullptr);
}

quint16 DispatchFileWork(TScriptEngine* engine, void*, TProcedure* proc, TVarList* params, TScriptVariant* result) {
    return GuardedCall(engine, true, [&]() -> quint16 {
        const QString n = CalledName(proc);
        if (n == QLatin1String("FILECREATEAREA")) {
            SetResultInt(result, FileCreateArea(ArgStr(params, 0), ArgBool(params, 1)));
            return 0;
        }
        if (n == QLatin1String("FILEFINDAREA")) {
            SetResultInt(result, FileFindArea(ArgStr(params, 0)));
            return 0;
        }
        if (n == QLatin1String("FILEFREEAREA")) {
            SetResultBool(result, FileFreeArea(ArgInt(params, 0)));
            return 0;
        }
        if (n == QLatin1String("FILECLOSE")) {
            // Never fails on a handle of the table: a freed area has nothing
            // to close. A handle outside it is a script's mistake.
            const int handle = ArgInt(params, 0);
            if (!data::IsRegistryHandle(handle))
                data::RaiseInvalidHandle(handle);
            data::TDataMd& md = data::DataMd();
            if (auto* area = md.FileAreas.isLive(handle) ? dynamic_cast<TFileArea*>(md.FileAreas[handle].Object.get())
                                                         : nullptr) {
                area->FileName.clear();
                CloseOrRaise(*area);
            }
            return 0;
        }
        TFileArea& a = FileAreaOf(ArgInt(params, 0));
        if (n == QLatin1String("FILEASSIGN")) {
            CloseOrRaise(a);
            a.AssignedName = ArgStr(params, 1);
            a.FileName = a.AssignedName;
        } else if (n == QLatin1String("FILERESET")) {
            if (a.IsText)
                Open(a, QIODevice::ReadOnly, TFileArea::Input, true);
            else
                Open(a, QIODevice::ReadWrite, TFileArea::InOut, true);
        } else if (n == QLatin1String("FILEREWRITE")) {
            if (a.IsText)
                Open(a, QIODevice::WriteOnly | QIODevice::Truncate, TFileArea::Output, false);
            else
                Open(a, QIODevice::ReadWrite | QIODevice::Truncate, TFileArea::InOut, false);
        } else if (n == QLatin1String("FILEAPPEND")) {
            if (a.IsText)
                Open(a, QIODevice::WriteOnly | QIODevice::Append, TFileArea::Output, true);
            else
                Open(a, QIODevice::ReadWrite, TFileArea::InOut, true);
        } else if (n == QLatin1String("FILEREAD")) {
            const qint32 count = ArgInt(params, 1);
            RequireInput(a);
            if (!a.IsText)
                SetResultStr(result, ReadBytes(a, count));
            else
                SetResultStr(result, count < 0 ? ReadLineRest(a) : ReadChars(a, count));
        } else if (n == QLatin1String("FILEREADLN")) {
            RequireText(a);
            RequireInput(a);
            const QString s = ReadLineRest(a);
            SkipLineEnd(a);
            SetResultStr(result, s);
        } else if (n == QLatin1String("FILEWRITE")) {
            RequireOutput(a);
            const QString s = ArgStr(params, 1);
            WriteBytes(a, a.IsText ? s.toUtf8() : rtl::textToBytes(s));
        } else if (n == QLatin1String("FILEWRITELN")) {
            RequireText(a);
            RequireOutput(a);
            WriteBytes(a, (ArgStr(params, 1) + QLatin1Char('\n')).toUtf8());
        } else if (n == QLatin1String("FILEEOF")) {
            RequireInput(a);
            SetResultBool(result, a.IsText ? TextEof(a) : a.File.pos() >= a.File.size());
        } else if (n == QLatin1String("FILEEOLN")) {
            RequireText(a);
            RequireInput(a);
            SetResultBool(result, TextEoln(a));
        } else if (n == QLatin1String("FILESEEKEOF")) {
            RequireText(a);
            RequireInput(a);
            SkipBlanks(a, true);
            SetResultBool(result, TextEof(a));
        } else if (n == QLatin1String("FILESEEKEOLN")) {
            RequireText(a);
            RequireInput(a);
            SkipBlanks(a, false);
            SetResultBool(result, TextEoln(a));
        } else if (n == QLatin1String("FILESEEK")) {
            RequireUntyped(a);
            RequireOpen(a);
            const qint32 to = ArgInt(params, 1);
            if (to < 0 || !a.File.seek(to))
                Raise(QStringLiteral("Cannot seek to %1 in %2").arg(to).arg(a.AssignedName));
        } else if (n == QLatin1String("FILESIZE")) {
            RequireUntyped(a);
            RequireOpen(a);
            SetResultInt(result, qint32(a.File.size()));
        } else if (n == QLatin1String("FILETRANCATE")) {
            RequireUntyped(a);
            RequireOpen(a);
            if (!a.File.resize(a.File.pos()))
                RaiseSystemError(QStringLiteral("Не удалось укоротить файл"), a.AssignedName, a.File.errorString());
        } else if (n == QLatin1String("FILEFLUSH")) {
            RequireText(a);
            RequireOutput(a);
            FlushOrRaise(a);
        } else if (n == QLatin1String("FILEPOS")) {
            // A text area has no record position.
            RequireUntyped(a);
            RequireOpen(a);
            SetResultInt(result, qint32(a.File.pos()));
        } else if (n == QLatin1String("FILEERASE")) {
            if (a.Mode != TFileArea::Closed)
                Raise(QStringLiteral("File is open: ") + a.AssignedName);
            if (!QFileInfo::exists(a.AssignedName) && !QFileInfo(a.AssignedName).isSymLink())
                Raise(QStringLiteral("File not found: ") + a.AssignedName);
            QFile f(a.AssignedName);
            if (!f.remove())
                RaiseSystemError(QStringLiteral("Не удалось удалить файл"), a.AssignedName, f.errorString());
        } else if (n == QLatin1String("FILERENAME")) {
            const QString to = ArgStr(params, 1);
            if (a.Mode != TFileArea::Closed)
                Raise(QStringLiteral("File is open: ") + a.AssignedName);
            if (!QFileInfo::exists(a.AssignedName))
                Raise(QStringLiteral("File not found: ") + a.AssignedName);
            QFile f(a.AssignedName);
            if (!f.rename(to))
                Raise(QStringLiteral("Не удалось переименовать файл %1 в %2: %3")
                          .arg(a.AssignedName, to, base::SystemReason(f.errorString())));
            a.AssignedName = to;
            a.FileName = to;
        }
        return 0;
    });
}

} // namespace tamsel::host
