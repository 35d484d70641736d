// The CONVERT unit: position-matched character translation between two
// named alphabets of the conversion file (section [CONVERT], one key per
// alphabet). ConvertLoadTable reads the file again at every call; the two
// alphabets are process-wide and stay loaded until the next load.
#pragma once

#include "script/host/libsupport.h"

namespace tamsel::host {

void RegisterConvertUnit(TScriptEngine* engine);
quint16 DispatchConvert(TScriptEngine* engine, void* hostContext, TProcedure* proc, TVarList* params,
                        TScriptVariant* result);

// Loads alphabets 1 and 2 from the conversion file of the local settings
// (empty when a key or the file is missing); true when both are non-empty.
bool ConvertLoadTable(const QString& table1, const QString& table2);
QString Convert1to2(const QString& text);
QString Convert2to1(const QString& text);

} // namespace tamsel::host
