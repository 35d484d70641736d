#include "data/sqlmacro.h"

#include "data/sqlobject.h"
#include "data/strutils.h"
#include "data/textconvert.h"
#include "platform/dataset/sqllexer.h"
#include "platform/sqldb/sqldialect.h"
#include "platform/sqldb/textliteral.h"

namespace tamsel::data {

namespace {

// The driver the object's statements run on; none for an object without
// a live connection (its text can run nowhere yet).
const QSqlDriver* DriverOf(TSQLObject& o) {
    if (!o.HasConnection())
        return nullptr;
    try {
        return o.Conn().database().driver();
    } catch (const EDataError&) {
        return nullptr; // freed
    }
}

// The macro rule (ReplaceMacroText) applied to the text outside its
// literals, quoted names and comments, read as the object's database reads
// them: a "#NAME" there is no macro, and a value set before (a quoted text
// among them) is never taken for one.
QString ReplaceSqlMacro(const QString& text, const QString& name, const QString& value, dataset::TSqlDialect dialect) {
    QString out;
    out.reserve(text.size());
    qsizetype code = 0; // where the text outside them began
    dataset::TSqlLexer lexer(text, dialect);
    const auto flush = [&](qsizetype upTo) {
        QString part = text.mid(code, upTo - code);
        ReplaceMacroText(part, name, value);
        out += part;
    };
    while (lexer.next()) {
        const dataset::TSqlLexer::Kind k = lexer.kind();
        if (k != dataset::TSqlLexer::Literal && k != dataset::TSqlLexer::QuotedName && k != dataset::TSqlLexer::Comment)
            continue;
        flush(lexer.start());
        out += lexer.token();
        code = lexer.end();
    }
    flush(text.size());
    return out;
}

} // namespace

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
    TSQLObject& o = SQLObjectOf(handle);
    const QString text = GetSQLText(handle);
    SetSQLText(handle, ReplaceSqlMacro(text, macroName, value, sqldb::SqlDialectOf(DriverOf(o))), true);
}

void SetMacroInt(int handle, const QString& macroName, int value) {
    SetMacroAsIs(handle, macroName, QString::number(value));
}

void SetMacroStr(int handle, const QString& macroName, const QString& value) {
    // Quoted for the object's server in a form that no later change of the
    // session's settings reads otherwise (textliteral.h): the statement may
    // run long after this.
    SetMacroAsIs(handle, macroName, sqldb::QuotedTextLiteral(DriverOf(SQLObjectOf(handle)), value));
}

} // namespace tamsel::data
