// The SQLDATASET script library: SQL objects created, run, read, navigated,
// filtered, indexed and edited from scripts by integer handle.
//
// The library is six dispatchers, each serving one group of functions, and
// a set of integer constants and handle type names that scripts use with
// them (driver types, object kinds, field types, conversion selectors).
#pragma once

#include "script/engine/values.h"

#include <QStringList>
#include <utility>
#include <vector>

namespace tamsel::engine {
class TScriptEngine;
}

namespace tamsel::host {

using TDispatcherSignature = quint16(engine::TScriptEngine*, void*, engine::TProcedure*, engine::TVarList*,
                                     engine::TScriptVariant*);

// Creation, lookup, text, macros, open/execute and ids.
TDispatcherSignature DispatchSQLDataSet;
// Fields and parameters.
TDispatcherSignature DispatchSQLDataSetFields;
// Navigation and copies.
TDispatcherSignature DispatchSQLDataSetNavigation;
// Locate and filters.
TDispatcherSignature DispatchSQLDataSetFilter;
// Indexes.
TDispatcherSignature DispatchSQLDataSetIndex;
// Editing and cached updates.
TDispatcherSignature DispatchSQLDataSetEdit;

// One group of declarations served by one dispatcher.
struct TSqlDataSetGroup {
    engine::NativeDispatcher dispatcher;
    QStringList declarations;
};
// The six groups, in registration order.
const std::vector<TSqlDataSetGroup>& SqlDataSetGroups();

// The integer constants, in registration order, and the handle type names.
const std::vector<std::pair<QString, int>>& SqlDataSetConstants();
const QStringList& SqlDataSetTypeNames();

// Declares the constants (read-only integers) and the type names (aliases
// of integer) into an engine.
void RegisterSQLConstants(engine::TScriptEngine* engine);

// Declares the constants, the type names and every function (unit SQLDATASET).
void RegisterSqlDataSetLibrary(engine::TScriptEngine* engine);

} // namespace tamsel::host
