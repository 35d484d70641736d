// SQL objects: a dataset of one of the five layers' kinds, registered in the
// SQL-object table under a name and an integer handle.
//
// Every kind is one in-memory dataset (platform/dataset) with, by kind, a
// provider that reads it from the connection and a writer that writes its
// changes back. The kind decides what the object's text means (a query, a
// table name, a stored-procedure name), whether it is unidirectional,
// whether its changes are cached until ApplyUpdates, and which of the
// filter, index and update operations apply to it.
//
// An object holds its connection weakly: after FreeConnection every use of
// an object created on it raises instead of touching a freed connection.
#pragma once

#include "data/datamd.h"
#include "platform/dataset/dataset.h"
#include "platform/sqldb/sqlprovider.h"

#include <QString>
#include <array>
#include <memory>
#include <vector>

namespace tamsel::data {

enum TSQLKind : int {
    oUniQuery = 0,
    oSQLDataSet = 1,
    oSQLClientDataSet = 2,
    oClientDataSet = 3,
    oBDEQuery = 4,
    oBDETable = 5,
    oBDEStoredProc = 6,
    oBDEUpdateQuery = 7,
    oADSQuery = 8,
    oADSTable = 9,
    oADSStoredProc = 10,
    oDOADataSet = 11,
    oADOQuery = 12,
    oADOCommand = 13,
    oADOStoredProc = 14,
    oADODataSet = 15,
    oADOTable = 16,
};

// Text types of GetSQLTextType.
enum TSQLTextType : int { ctUnknown = -1, ctQuery = 1, ctStoredProc = 2, ctTable = 3 };

class TSQLObject {
public:
    // kind 1..16 except 13; connection may be null (plain client dataset).
    TSQLObject(int kind, int slot, const QString& name, const std::shared_ptr<sqldb::Connection>& connection,
               const QString& connectionName);
    ~TSQLObject();
    TSQLObject(const TSQLObject&) = delete;
    TSQLObject& operator=(const TSQLObject&) = delete;

    int Kind() const { return kind_; }
    dataset::TDataSet DataSet;

    // Classes of kinds, in the order the operations test them.
    bool IsClientDataSet() const { return kind_ == oSQLClientDataSet || kind_ == oClientDataSet; }
    bool IsPlainClientDataSet() const { return kind_ == oClientDataSet; }
    bool IsDbxDataSet() const { return kind_ == oSQLDataSet; }
    bool IsOracle() const { return kind_ == oDOADataSet; }
    bool IsAds() const { return kind_ >= oADSQuery && kind_ <= oADSStoredProc; }
    bool IsBde() const { return kind_ >= oBDEQuery && kind_ <= oBDEUpdateQuery; }
    bool IsAdo() const { return kind_ == oADOQuery || kind_ >= oADOStoredProc; }
    bool IsTable() const { return kind_ == oBDETable || kind_ == oADSTable || kind_ == oADOTable; }
    bool IsStoredProc() const { return kind_ == oBDEStoredProc || kind_ == oADSStoredProc || kind_ == oADOStoredProc; }
    // Parameter objects found by name: dbExpress datasets and client
    // datasets, Borland Database Engine and Advantage queries and procedures.
    bool HasParamObjects() const {
        return kind_ == oSQLDataSet || kind_ == oSQLClientDataSet || ((IsBde() || IsAds()) && !IsTable());
    }
    bool HasAdoParams() const { return IsAdo() && !IsTable(); }

    // dbExpress command type (kinds 1 and 2): 1 query, 2 stored procedure, 3 table.
    int CommandType() const { return commandType_; }
    void SetCommandType(int type);

    // The connection, or "The connection of SQL object X has been freed".
    sqldb::Connection& Conn();
    bool HasConnection() const { return bound_; }
    // The name of what the object is bound to ("none" for a plain client dataset).
    const QString& BoundName() const { return boundName_; }

    // Puts the object's text in place: the command text of queries, the
    // table or procedure name of the others. keepParams keeps the declared
    // parameters of an Oracle dataset (PrepareMacro).
    void SetText(const QString& text, bool keepParams = false);
    QString Text() const;
    // Why the procedure's parameters could not be read from the server when
    // its text was set (the session's encoding, an unknown procedure);
    // empty when they were, or the object calls no procedure.
    const QString& ProcedureParamsError() const { return procedureParamsError_; }
    // Reads the procedure's parameters from the server again after they
    // could not be read (the session may be UTF8 again); false when there
    // was no such failure or it happens again (ProcedureParamsError()).
    bool RetryProcedureParams();

    // Advantage settings taken from the connection at creation.
    quint8 AdsCharType = 0;
    quint8 AdsTableType = 0;
    quint8 AdsLockType = 0;

    // Update texts of an update query (kind 7): 1 insert, 2 delete, 3 modify.
    void SetUpdateText(int updateKind, const QString& text);
    QString UpdateText(int updateKind) const;

    // Oracle variables: the external type code per declared parameter name.
    std::vector<std::pair<QString, int>> OracleTypes;
    int OracleTypeOf(const QString& name) const;

private:
    void configureSource();
    // Reads the procedure's parameters from the server, keeping a failure.
    void describeProcedure();

    int kind_;
    int commandType_ = 1;
    bool bound_ = false;
    QString boundName_;
    QString procedureParamsError_;
    std::weak_ptr<sqldb::Connection> connection_;
    std::unique_ptr<sqldb::SqlProvider> provider_;
    std::unique_ptr<sqldb::SqlWriter> writer_;
};

// The factory (the SQL-object table of the data module).
int CreateSQL(int connection, int kind, const QString& name, bool internal);
bool FreeSQL(int handle);
int FindSQL(const QString& name);
bool IsNameUnique(const QString& name);
int TypeOfSQL(int handle);
QString GetSQLTypeName(int kind);
QString GetSQLTextTypeName(int textType);
QString GetSQLConnectionName(int handle);

// The live object of a handle: "invalid handle N" for a bad or free handle.
TSQLObject& SQLObjectOf(int handle);
// The entry of a live handle, same check.
TSQLObjectEntry& SQLEntryOf(int handle);
// The object of a handle when it is live, else nullptr (the no-op routines).
TSQLObject* SQLObjectOrNull(int handle);

} // namespace tamsel::data
