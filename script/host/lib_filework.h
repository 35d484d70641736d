// The FILEWORK unit: files on disk through numbered file areas of the main
// data module's file-area table, plus path, directory, disk and file-search
// functions.
//
// An area is a text area (read and written as UTF-8 lines) or an untyped
// area (bytes, record size 1, byte b shown to scripts as character b). Areas
// outlive a run; destroying an area's object closes its file, so the
// free-all of a disconnect closes every file.
//
// On Linux there are no drives: drive 0 (the current drive) and drive 3
// (C:) both stand for the one file tree, the current folder and its file
// system; the path functions use "/" and know no drive letters (a drive part
// is only the server and share of a "//server/share" name).
#pragma once

#include "data/registry.h"
#include "script/host/libsupport.h"

#include <QFile>
#include <QStringDecoder>

namespace tamsel::host {

// The object kept in a slot of the file-area table (TDataMd::FileAreas).
struct TFileArea : data::TScriptObject {
    enum TMode { Closed, Input, Output, InOut };

    ~TFileArea() override { close(); }
    // Closes the file (an area closed already stays so). Empty, or the
    // system's reason, in the user's language, why what was written could
    // not be written out: the area is closed either way.
    QString close();
    // Closes the file: empty, or "Не удалось записать файл <name>: <reason>".
    QString Release() override;
    // Writes out what a text area gathered (Pending): 0, or the error
    // number of the write the system refused; what it did not take stays
    // gathered, for the next flush or the close to try again.
    int flushPending();

    // The area's file name as the table shows it: set by FileAssign, cleared
    // by FileClose. The file stays assigned (AssignedName) until the next
    // FileAssign, so it can be opened, renamed or erased again after a close.
    QString FileName;
    QString AssignedName;
    bool IsText = false;
    TMode Mode = Closed;
    QFile File; // opened unbuffered: what is written goes through WriteAll
    // Text output not written out yet (at most about 64 KB).
    QByteArray Pending;
    // Text input: the decoded text not yet read, from BufferPos on.
    QStringDecoder Decoder{QStringDecoder::Utf8};
    QString Buffer;
    qsizetype BufferPos = 0;
};

void RegisterFileWorkUnit(TScriptEngine* engine);
quint16 DispatchFileWork(TScriptEngine* engine, void* hostContext, TProcedure* proc, TVarList* params,
                         TScriptVariant* result);
// The path, directory, disk and search functions (no area handle).
quint16 DispatchFileWorkDirs(TScriptEngine* engine, void* hostContext, TProcedure* proc, TVarList* params,
                             TScriptVariant* result);

// The slot, or -1 for a name beginning with "_", a name in use or a full table.
int FileCreateArea(const QString& name, bool asText);
int FileFindArea(const QString& name);
// Closes and frees a live slot; true, or raises when the area's file could
// not take what was written to it (the slot is freed anyway).
bool FileFreeArea(int handle);
// The area of a live handle; raises "invalid handle N" otherwise.
TFileArea& FileAreaOf(int handle);

// Ends the process-wide file search (also when the program ends).
void FileFindClose();

} // namespace tamsel::host
