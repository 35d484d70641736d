/*
 * Lets scripts create, find, connect, disconnect and free database connections by integer handle.
 * A name-keyed table of lambdas forwards each call's arguments to one data:: connection function
 * and returns its result through TCall. DispatchSQLConnection hands that table to
 * sqllib::Dispatch. The declaration list gives the script signatures, and each declared name
 * appears in the table in upper case.
 */
#include "script/host/lib_sqlconnection.h"

#include "data/connection.h"
#include "script/host/lib_sqldataset_values.h"

namespace tamsel::host {

using namespace tamsel::engine;
using sqllib::TCall;

namespace {

// Built once, on the first call. Keys are upper case even where the declaration is not, so
// isConnected is keyed ISCONNECTED. The script names Disconnect and Connect reach
// DisconnectDatabase and ConnectDatabase.
const sqllib::TFunctionTable& connectionFunctions() {
    static const sqllib::TFunctionTable table{
        {QStringLiteral("CREATECONNECTION"),
         [](const TCall& c) { c.ReturnInt(data::CreateConnection(c.Int(0), c.Str(1), c.Str(2))); }},
        {QStringLiteral("ISCONNECTNAMEUNIQUE"), [](const TCall& c) { c.ReturnBool(data::IsConnectNameUnique(c.Str(0))); }},
        {QStringLiteral("FREECONNECTION"), [](const TCall& c) { c.ReturnBool(data::FreeConnection(c.Int(0))); }},
        {QStringLiteral("FINDCONNECTIONBYNAME"),
         [](const TCall& c) { c.ReturnInt(data::FindConnectionByName(c.Str(0))); }},
        {QStringLiteral("GETFREECONNECTIONAREA"), [](const TCall& c) { c.ReturnInt(data::GetFreeConnectionArea()); }},
        {QStringLiteral("DISCONNECT"), [](const TCall& c) { c.ReturnBool(data::DisconnectDatabase(c.Int(0))); }},
        {QStringLiteral("CONNECT"),
         [](const TCall& c) { c.ReturnBool(data::ConnectDatabase(c.Int(0), c.Str(1), c.Str(2))); }},
        {QStringLiteral("ISCONNECTED"), [](const TCall& c) { c.ReturnBool(data::IsDatabaseConnected(c.Int(0))); }},
    };
    return table;
}

} // namespace

quint16 DispatchSQLConnection(TScriptEngine* engine, void*, TProcedure* proc, TVarList* params,
                              TScriptVariant* result) {
    // Every function of the unit passes through this one dispatcher, and the engine, procedure,
    // arguments and result go on unchanged.
    return sqllib::Dispatch(connectionFunctions(), engine, proc, params, result);
}

// This order is the order DeclareFunctions registers them in. Argument positions in each text
// match the c.Int and c.Str indices in the table: Connect reads DataBase at 0, UserName at 1 and
// Password at 2.
const QStringList& SqlConnectionDeclarations() {
    static const QStringList list{
        QStringLiteral("function CreateConnection(DriverType:integer;Name:string;DataName:string):integer"),
        QStringLiteral("function IsConnectNameUnique(Name:string):boolean"),
        QStringLiteral("function FreeConnection(Index:integer):boolean"),
        QStringLiteral("function FindConnectionByName(name:string):integer"),
        QStringLiteral("function GetFreeConnectionArea:integer"),
        QStringLiteral("function Disconnect(DataBase:integer):boolean"),
        QStringLiteral("function Connect(DataBase:integer;UserName:string;Password:string):boolean"),
        QStringLiteral("function isConnected(DataBase:integer):boolean"),
    };
    return list;
}

void RegisterSqlConnectionLibrary(TScriptEngine* engine) {
    // All eight texts are bound to the one dispatcher.
    sqllib::DeclareFunctions(engine, DispatchSQLConnection, SqlConnectionDeclarations());
}

} // namespace tamsel::host
