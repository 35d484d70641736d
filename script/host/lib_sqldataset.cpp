/*
 * Builds the SQLDATASET library from several pieces: the function table for the SQL-object group,
 * the integer constants and type names that scripts use with every group, and a list pairing each
 * of six dispatchers with its declaration texts. RegisterSqlDataSetLibrary declares the constants
 * and type names first. It then walks the groups in order and declares each group's texts against
 * that group's own dispatcher. DispatchSQLDataSet serves the first group by handing its table to
 * sqllib::Dispatch. Every list here is a function-local static, built once on its first call and
 * shared afterwards.
 */
#include "script/host/lib_sqldataset.h"

#include "data/ids.h"
#include "data/sqlmacro.h"
#include "data/sqlobject.h"
#include "data/sqlobjectexec.h"
#include "data/sqlobjectnav.h"
#include "script/engine/engine.h"
#include "script/host/lib_sqldataset_values.h"

namespace tamsel::host {

using namespace tamsel::engine;
using sqllib::TCall;

namespace {

// Most entries forward their script arguments straight to a single data:: call. GETID is
// GETIDFIELD with the field fixed to "ID", so GetId(n, c) behaves as GetIdField(n, c, 'ID').
// CREATESQL and SETSQLTEXT add a constant false as the last argument, which scripts cannot set.
// OPEN, CLOSE, EXECUTE and the setters return nothing to the script.
const sqllib::TFunctionTable& objectFunctions() {
    static const sqllib::TFunctionTable table{
        {QStringLiteral("GETID"),
         [](const TCall& c) { c.ReturnInt(data::GetIdField(c.Str(0), c.Int(1), QStringLiteral("ID"))); }},
        {QStringLiteral("GETIDFIELD"), [](const TCall& c) { c.ReturnInt(data::GetIdField(c.Str(0), c.Int(1), c.Str(2))); }},
        {QStringLiteral("SETUPDATESQL"), [](const TCall& c) { data::SetUpdateSQL(c.Int(0), c.Int(1), c.Str(2)); }},
        {QStringLiteral("GETUPDATESQL"), [](const TCall& c) { c.ReturnStr(data::GetUpdateSQL(c.Int(0), c.Int(1))); }},
        {QStringLiteral("PREPAREMACRO"), [](const TCall& c) { data::PrepareMacro(c.Int(0)); }},
        {QStringLiteral("SETMACROINT"), [](const TCall& c) { data::SetMacroInt(c.Int(0), c.Str(1), c.Int(2)); }},
        {QStringLiteral("SETMACROSTR"), [](const TCall& c) { data::SetMacroStr(c.Int(0), c.Str(1), c.Str(2)); }},
        {QStringLiteral("SETMACROASIS"), [](const TCall& c) { data::SetMacroAsIs(c.Int(0), c.Str(1), c.Str(2)); }},
        {QStringLiteral("FINDSQL"), [](const TCall& c) { c.ReturnInt(data::FindSQL(c.Str(0))); }},
        {QStringLiteral("ISNAMEUNIQUE"), [](const TCall& c) { c.ReturnBool(data::IsNameUnique(c.Str(0))); }},
        {QStringLiteral("FREESQL"), [](const TCall& c) { c.ReturnBool(data::FreeSQL(c.Int(0))); }},
        {QStringLiteral("CREATESQL"), [](const TCall& c) { c.ReturnInt(data::CreateSQL(c.Int(0), c.Int(1), c.Str(2), false)); }},
        {QStringLiteral("TYPEOFSQL"), [](const TCall& c) { c.ReturnInt(data::TypeOfSQL(c.Int(0))); }},
        {QStringLiteral("OPEN"), [](const TCall& c) { data::SQLOpen(c.Int(0)); }},
        {QStringLiteral("CLOSE"), [](const TCall& c) { data::SQLClose(c.Int(0)); }},
        {QStringLiteral("EXECUTE"), [](const TCall& c) { data::SQLExecute(c.Int(0)); }},
        {QStringLiteral("ACTIVE"), [](const TCall& c) { c.ReturnBool(data::SQLActive(c.Int(0))); }},
        {QStringLiteral("GETSQLTEXTTYPE"), [](const TCall& c) { c.ReturnInt(data::GetSQLTextType(c.Int(0))); }},
        {QStringLiteral("SETSQLTEXTTYPE"), [](const TCall& c) { data::SetSQLTextType(c.Int(0), c.Int(1)); }},
        {QStringLiteral("GETSQLTEXT"), [](const TCall& c) { c.ReturnStr(data::GetSQLText(c.Int(0))); }},
        {QStringLiteral("SETSQLTEXT"), [](const TCall& c) { data::SetSQLText(c.Int(0), c.Str(1), false); }},
    };
    // Keys are the declared names in upper case. CREATESQL is declared in upper case and matches
    // as it stands.
    return table;
}

} // namespace

// Argument indices in the lambdas follow the declared parameter order, so CreateSQL reads
// Connection at 0, SQLType at 1 and Name at 2.
quint16 DispatchSQLDataSet(TScriptEngine* engine, void*, TProcedure* proc, TVarList* params, TScriptVariant* result) {
    return sqllib::Dispatch(objectFunctions(), engine, proc, params, result);
}

// The immediately invoked lambda fills one vector in order, and the static keeps it. No name
// repeats across the groups, and the order matters only as registration order.
const std::vector<std::pair<QString, int>>& SqlDataSetConstants() {
    static const std::vector<std::pair<QString, int>> list = [] {
        // Named groups get explicit values that are not in name order. For example, dtADO is 5 and
        // dtDOA is 4. oUniQuery is 0 although it is listed last, and oBDEUpdateQuery is 7 while
        // oBDETable is 5.
        std::vector<std::pair<QString, int>> l;
        // add splits the names on single spaces and gives each name the next value in order. The
        // value list therefore needs at least as many entries as there are names, and a double
        // space would produce an empty name.
        auto add = [&l](const char* names, const std::initializer_list<int>& values) {
            const QStringList n = QString::fromLatin1(names).split(QLatin1Char(' '));
            auto v = values.begin();
            // The names and values are paired by position only. Dropping a value shifts every
            // later pairing.
            for (const QString& name : n)
                l.emplace_back(name, *v++);
        };
        // driver types
        add("dtBDE dtDbExpress dtADS dtADO dtDOA dtNone", {1, 2, 3, 5, 4, 0});
        // SQL-object kinds
        add("oSQLDataSet oSQLClientDataSet oClientDataSet oBDEQuery oBDEUpdateQuery oBDETable oBDEStoredProc "
            "oADSQuery oADSTable oADSStoredProc oDOADataSet oADOQuery oADODataSet oADOStoredProc oADOTable "
            "oADOCommand oUniQuery",
            {1, 2, 3, 4, 7, 5, 6, 8, 9, 10, 11, 12, 15, 14, 16, 13, 0});
        // text types
        add("ctQuery ctStoredProc ctTable", {1, 2, 3});
        // update kinds
        add("upInsert upDelete upUpdate", {1, 2, 3});
        // field types, numbered in this order
        const QStringList fieldTypes = QStringLiteral(
            "ftUnknown ftString ftSmallint ftInteger ftWord ftBoolean ftFloat ftCurrency ftBCD ftDate ftTime "
            "ftDateTime ftBytes ftVarBytes ftAutoInc ftBlob ftMemo ftGraphic ftFmtMemo ftParadoxOle ftDBaseOle "
            "ftTypedBinary ftCursor ftFixedChar ftWideString ftLargeint ftADT ftArray ftReference ftDataSet "
            "ftOraBlob ftOraClob ftVariant ftInterface ftIDispatch ftGuid ftTimeStamp ftFMTBcd")
                                           .split(QLatin1Char(' '));
        // Each field type takes its position as its value: ftUnknown is 0, ftString is 1, and so
        // on up to ftFMTBcd at 37 for the 38 names. Inserting a name renumbers every later type.
        for (int i = 0; i < fieldTypes.size(); ++i)
            l.emplace_back(fieldTypes[i], i);
        // conversion selectors, numbered in this order
        const QStringList selectors = QStringLiteral(
            "vAsVariant vAsString vAsInteger vAsFloat vAsCurrency vAsDateTime vAsDate vAsTime vAsBlob vAsMemo "
            "vAsBCD vAsBoolean")
                                          .split(QLatin1Char(' '));
        // The conversion selectors are numbered the same way, from vAsVariant 0 to vAsBoolean 11.
        // Scripts pass these numbers as the AsType argument of the *As field and parameter
        // functions.
        for (int i = 0; i < selectors.size(); ++i)
            l.emplace_back(selectors[i], i);
        return l;
    }();
    // Callers get a reference to the single shared vector.
    return list;
}

// Each name is declared as an alias of integer, so handles and selectors stay plain integers in
// scripts. TvAs is the type that the AsType parameters in the fields group's declarations name.
const QStringList& SqlDataSetTypeNames() {
    static const QStringList list{
        QStringLiteral("TFieldDataType"), QStringLiteral("TDriverType"),   QStringLiteral("TvAs"),
        QStringLiteral("TConnection"),    QStringLiteral("TSQLDataSet"),   QStringLiteral("TClientDataSet"),
        QStringLiteral("TSQLClientDataSet"), QStringLiteral("TBDEQuery"),  QStringLiteral("TBDETable"),
        QStringLiteral("TBDEStoredProc"), QStringLiteral("TADSQuery"),     QStringLiteral("TADSTable"),
        QStringLiteral("TADSStoredProc"), QStringLiteral("TDAODataSet"),
    };
    // The list holds fourteen names, and their order is the order they are declared in.
    return list;
}

// Each group pairs a dispatcher with the texts it serves. A declared name reaches code only if
// that dispatcher's table holds it in upper case, as CREATESQL reaches data::CreateSQL. The
// parameter order in each text sets the argument indices that the lambdas read.
const std::vector<TSqlDataSetGroup>& SqlDataSetGroups() {
    static const std::vector<TSqlDataSetGroup> groups{
        {DispatchSQLDataSet,
         {
             QStringLiteral("function GetId(IdName:string;Con:integer):integer"),
             QStringLiteral("function GetIdField(IdName:string;Con:integer;FieldId:string):integer"),
             QStringLiteral("procedure SetUpdateSQL(index:integer;upSQLType:integer;Text:string)"),
             QStringLiteral("function GetUpdateSQL(index:integer;upSQLType:integer):string"),
             QStringLiteral("procedure PrepareMacro(index:integer)"),
             QStringLiteral("procedure SetMacroInt(index:integer;MacroName:string;MacroValue:integer)"),
             QStringLiteral("procedure SetMacroStr(index:integer;MacroName:string;MacroValue:string)"),
             QStringLiteral("procedure SetMacroAsIs(index:integer;MacroName:string;MacroValue:string)"),
             QStringLiteral("function FindSQL(name:string):integer"),
             QStringLiteral("function IsNameUnique(Name:string):boolean"),
             QStringLiteral("function FreeSQL(Index:integer):boolean"),
             QStringLiteral("function CREATESQL(Connection:integer;SQLType:integer;Name:string):integer"),
             QStringLiteral("function TypeOfSQL(index:integer):integer"),
             QStringLiteral("procedure Open(index:integer)"),
             QStringLiteral("procedure Close(index:integer)"),
             QStringLiteral("procedure Execute(index:integer)"),
             QStringLiteral("function Active(index:integer):boolean"),
             QStringLiteral("function GetSQLTextType(index:integer):integer"),
             QStringLiteral("procedure SetSQLTextType(index:integer;sType:integer)"),
             QStringLiteral("function GetSQLText(index:integer):string"),
             QStringLiteral("procedure SetSQLText(index:integer;Text:string)"),
         }},
        {DispatchSQLDataSetFields,
         {
             QStringLiteral("function Null:variant"),
             QStringLiteral("function ParIsNull(index:integer;name:string):boolean"),
             QStringLiteral("function FieldIsNull(index:integer;name:string):boolean"),
             QStringLiteral("procedure SetFieldToNull(index:integer;name:string)"),
             QStringLiteral("procedure SetParamToNull(index:integer;name:string)"),
             QStringLiteral("function GetParam(index:integer;name:string):variant"),
             QStringLiteral("procedure SetParam(index:integer;name:string;value:variant)"),
             QStringLiteral("procedure SetParamAsInt(index:integer;name:string;value:integer)"),
             QStringLiteral("procedure SetParamAsBCD(index:integer;name:string;value:integer)"),
             QStringLiteral("function GetParamByNumber(index:integer;ParNumber:integer):variant"),
             QStringLiteral("procedure SetParamByNumber(index:integer;ParNumber:integer;value:variant)"),
             QStringLiteral("function ParamsCount(index:integer):integer"),
             QStringLiteral("function GetField(index:integer;name:string):variant"),
             QStringLiteral("function GetFieldAsString(index:integer;name:string):string"),
             QStringLiteral("function GetFieldAsInt(index:integer;name:string):integer"),
             QStringLiteral("function GetFieldAsFloat(index:integer;name:string):double"),
             QStringLiteral("function GetFieldAsCurrency(index:integer;name:string):double"),
             QStringLiteral("procedure SetField(index:integer;name:string;value:variant)"),
             QStringLiteral("function GetFieldByNumber(index:integer;FieldNum:integer):variant"),
             QStringLiteral("procedure SetFieldByNumber(index:integer;FieldNum:integer;value:variant)"),
             QStringLiteral("function FieldCount(index:integer):integer"),
             QStringLiteral("function FindField(index:integer;name:string):boolean"),
             QStringLiteral("procedure AddField(index:integer;name:string;FieldDataType0:integer;Size0:integer)"),
             QStringLiteral("procedure AddCalcField(index:integer;name:string;FieldDataType0:integer;Size0:integer)"),
             QStringLiteral("procedure SQLSetOnCalcFields(SQLIndex:integer;ProcName:string)"),
             QStringLiteral("function GetFieldType(index:integer;name:string):integer"),
             QStringLiteral("procedure SetFieldType(index:integer;name:string;FieldType:integer)"),
             QStringLiteral("procedure CreateFields(index:integer)"),
             QStringLiteral("procedure SetFieldAs(index:integer;name:string;value:variant;AsType:TvAs)"),
             QStringLiteral("procedure SetParamAs(index:integer;name:string;value:variant;AsType:TvAs)"),
             QStringLiteral("function GetFieldAs(index:integer;name:string;AsType:TvAs):variant"),
             QStringLiteral("function GetParamAs(index:integer;name:string;AsType:TvAs):variant"),
             QStringLiteral("function GetParamByNumberAs(index:integer;ParNumber:integer;AsType:TvAs):variant"),
             QStringLiteral("procedure SetParamByNumberAs(index:integer;ParNumber:integer;value:variant;AsType:TvAs)"),
             QStringLiteral("function GetFieldByNumberAs(index:integer;FieldNum:integer;AsType:TvAs):variant"),
             QStringLiteral("procedure SetFieldByNumberAs(index:integer;FieldNum:integer;value:variant;AsType:TvAs)"),
         }},
        {DispatchSQLDataSetNavigation,
         {
             QStringLiteral("procedure Next(index:integer)"),
             QStringLiteral("procedure Last(index:integer)"),
             QStringLiteral("procedure Prior(index:integer)"),
             QStringLiteral("procedure First(index:integer)"),
             QStringLiteral("function EOF(index:integer):boolean"),
             QStringLiteral("function RecordCount(index:integer):integer"),
             QStringLiteral("function RecNo(index:integer):integer"),
             QStringLiteral("procedure SetRecNo(index:integer;RecN:integer)"),
             QStringLiteral("procedure CopyFields(FromSQL:integer;ToSQL:integer;FieldMap:string)"),
             QStringLiteral("procedure CopyFieldsToParam(FromSQL:integer;ToSQL:integer;FieldMap:string)"),
             QStringLiteral("procedure CopyToTemp(FromSQL:integer;ToSQL:integer)"),
             QStringLiteral("function CopyToTempCreate(FromSQL:integer;ToName:string):integer"),
             QStringLiteral("function CopyToAdsTable(FromSQL:integer;AdsTable:integer):string"),
             QStringLiteral("function DropADSTable(ADSCon:integer;ADSTableName:string):string"),
             QStringLiteral("function DropAllADSTempTables(ADScon:integer):boolean"),
         }},
        {DispatchSQLDataSetFilter,
         {
             QStringLiteral("function Locate(index:integer;KeyFields:string;KeyValues:array of variant;IsCase:boolean;"
                            "IsPart:boolean):boolean"),
             QStringLiteral("function GetFilterExpr(index:integer):string"),
             QStringLiteral("procedure SetFilter(index:integer;Filter:string)"),
             QStringLiteral("procedure CancelFilter(index:integer)"),
             QStringLiteral("procedure RestoreFilter(index:integer)"),
         }},
        {DispatchSQLDataSetIndex,
         {
             QStringLiteral("procedure SetIndexName(index:integer;name:string)"),
             QStringLiteral("function GetIndexName(index:integer):string"),
             QStringLiteral("function GetIndexFields(index:integer):string"),
             QStringLiteral("procedure SetIndexFields(index:integer;name:string)"),
             QStringLiteral("procedure AddIndex(index:integer;name:string;Fields:string;Descending:boolean;"
                            "CaseInsensitive:boolean;DescFields:string)"),
         }},
        {DispatchSQLDataSetEdit,
         {
             QStringLiteral("procedure Append(index:integer)"),
             QStringLiteral("procedure Post(index:integer)"),
             QStringLiteral("procedure Cancel(index:integer)"),
             QStringLiteral("procedure DeleteRec(index:integer)"),
             QStringLiteral("procedure Edit(index:integer)"),
             QStringLiteral("procedure ApplyUpdates(index:integer)"),
             QStringLiteral("procedure CancelUpdates(index:integer)"),
         }},
    };
    // There are six groups, declared in this order by RegisterSqlDataSetLibrary.
    return groups;
}

// Each constant is requested as a read-only integer variable. When DeclareVariable returns null,
// that constant keeps no value and no error is raised.
void RegisterSQLConstants(TScriptEngine* engine) {
    for (const auto& [name, value] : SqlDataSetConstants())
        if (TScriptVariant* v = engine->DeclareVariable(name, QStringLiteral("integer"), true))
            SetVarInteger(v, value);
    // The type names follow the constants, each declared as an alias of integer.
    for (const QString& type : SqlDataSetTypeNames())
        engine->DeclareType(type, QStringLiteral("integer"));
}

// The constants and type names are declared before any function, so TvAs already exists when the
// fields group's texts that use it are registered.
void RegisterSqlDataSetLibrary(TScriptEngine* engine) {
    RegisterSQLConstants(engine);
    // Each group is declared against its own dispatcher, and the groups go in list order.
    for (const TSqlDataSetGroup& g : SqlDataSetGroups())
        sqllib::DeclareFunctions(engine, g.dispatcher, g.declarations);
}

} // namespace tamsel::host
