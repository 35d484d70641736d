// The STRINGLIST unit: named lists of text lines in the string-list table of
// the main data module, addressed by handle. A list lives until SListFree,
// the free-all of a disconnect, or - when created with isDelOnEndRun - the
// end of the host run that created it.
#pragma once

#include "script/engine/rtl_stringlist.h"
#include "script/host/libsupport.h"

namespace tamsel::host {

void RegisterStringListUnit(TScriptEngine* engine);
quint16 DispatchStringList(TScriptEngine* engine, void* hostContext, TProcedure* proc, TVarList* params,
                           TScriptVariant* result);

int SListFindByName(const QString& name);
bool SListIsNameUnique(const QString& name);
int SListCreate(const QString& name, bool deleteOnEndRun);
// False for a handle outside the table or a free slot.
bool SListFree(int handle);
// The list of a live handle; raises "invalid handle N" otherwise.
engine::rtl::StringListCore& SListOf(int handle);
// Frees every list created with isDelOnEndRun (the end of a host run).
void FreeStringListsMarkedForEndOfRun();

} // namespace tamsel::host
