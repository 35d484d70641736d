#include "data/sqlmacro.h"

#include "data/sqlobject.h"
#include "data/strutils.h"
#include "data/textconvert.h"
#include "platform/sqldb/textliteral.h"

namespace tamsel::data {

void SetSQLText(int handle, const QString& text, bool keepTemplate) {
    TSQLObject* o = &SQLObjectOf(handle);
    o->SetText(text);
    if (!keepTemplate)
        DataMd().SQLObjects[handle].Template = text;
}

QString GetSQLText(int handle) {
    TSQLObject* o = &SQLObjectOf(handle);
    if (o->Kind() == oSQLClientDataSet)
        return FromDatabaseText(o->Text());
    return o->Text();
}

int GetSQLTextType(int handle) {
    TSQLObject* o = &SQLObjectOf(handle);
    switch (o->Kind()) {
    case oSQLDataSet:
    case oSQLClientDataSet: return o->CommandType();
    case oClientDataSet: return ctTable;
    case oBDEQuery:
    case oBDEUpdateQuery:
    case oDOADataSet:
    case oADSQuery:
    case oADOQuery:
    case oADODataSet: return ctQuery;
    case oBDEStoredProc:
    case oADSStoredProc:
    case oADOStoredProc: return ctStoredProc;
    case oBDETable:
    case oADSTable:
    case oADOTable: return ctTable;
    default: return ctUnknown;
    }
}

void PrepareMacro(int handle) {
    TSQLObjectEntry& e = SQLEntryOf(handle);
    QString text = e.Template;
    e.DataSet->SetText(text, true);
    e.Template = text;
}

void SetSQLTextType(int handle, int textType) {
    TSQLObject& o = SQLObjectOf(handle);
    if (o.Kind() == oSQLDataSet || o.Kind() == oSQLClientDataSet)
        o.SetCommandType(textType);
}

void SetMacroAsIs(int handle, const QString& macroName, const QString& value) {
    SQLObjectOf(handle);
    QString text = GetSQLText(handle);
    ReplaceMacroText(text, macroName, value);
    SetSQLText(handle, text, true);
}

void SetMacroInt(int handle, const QString& macroName, int value) {
    SetMacroAsIs(handle, macroName, QString::number(value));
}

void SetMacroStr(int handle, const QString& macroName, const QString& value) {
    TSQLObject& o = SQLObjectOf(handle);
    // Quoted for the object's server in a form that no later change of the
    // session's settings reads otherwise (textliteral.h): the statement may
    // run long after this.
    const QSqlDriver* driver = nullptr;
    if (o.HasConnection()) {
        try {
            driver = o.Conn().database().driver();
        } catch (const EDataError&) {
            // freed: the text can run nowhere, any quoting does
        }
    }
    SetMacroAsIs(handle, macroName, sqldb::QuotedTextLiteral(driver, value));
}

} // namespace tamsel::data
