// The INIFILES unit: named in-memory ini objects in the ini table of the main
// data module, addressed by handle. An object is read from a file on disk or
// from a stored ini text of MX_INI (a "database ini"), changed by the script
// and written back only by IniUpdateFile. Objects live until IniFree or the
// free-all of a disconnect; nothing is saved when they go.
//
// What an object holds counts against the script memory budget: a file or
// text read into it that would pass the budget is dropped again (the object
// stays empty, or is not created) and a write that would pass it is refused,
// each with the run-time error "out of memory".
#pragma once

#include "data/registry.h"
#include "platform/ini/inifile.h"
#include "script/engine/memory.h"
#include "script/host/libsupport.h"

namespace tamsel::host {

// The object kept in a slot of the ini table (TDataMd::IniObjects).
struct TIniObject : data::TScriptObject {
    ini::IniFile Ini;
    // Trimmed: the disk file of a file ini, or the NAME of the stored text
    // of a database ini (matched upper-cased against MX_INI.NAMEUP).
    QString FileName;
    quint8 IsDBIni = 0;
    quint8 IsDelOnEndRun = 0; // kept as given; nothing acts on it
    engine::memory::HeldBytes Held; // Ini's memory on the script memory account
};

void RegisterIniFilesUnit(TScriptEngine* engine);
quint16 DispatchIniFiles(TScriptEngine* engine, void* hostContext, TProcedure* proc, TVarList* params,
                         TScriptVariant* result);

int IniFindByName(const QString& name);
// The slot, or -1 for a name beginning with "_", a name in use, a full
// table or a failure while loading. A file that exists but cannot be read
// gives -1 too, with the file's name and the reason in LastErrorText and in
// the message window.
int IniCreate(const QString& name, const QString& fileName, bool isDBIni, bool isDelOnEndRun);
// Frees a live slot without saving; always true.
bool IniFree(int handle);
// The object of a live handle; raises "invalid handle N" otherwise.
TIniObject& IniOf(int handle);
// Writes a database ini to MX_INI (update, or insert at the tree's root) or
// a file ini to its file; a failed write raises.
void IniUpdateFile(int handle);
// Deletes the stored text named by the object's file name; false when there
// is none.
bool IniDBDelete(int handle);

} // namespace tamsel::host
