// Fields and parameters of SQL objects, read and written through the
// conversion selectors (TvAs) scripts choose.
//
// Parameters differ by layer: dbExpress, Borland Database Engine and
// Advantage queries and procedures have parameter objects found by name
// (a missing one raises) and honour the selector; ADO parameters are plain
// values; an Oracle dataset has variables the program declares on demand
// from the value given, with Oracle's external type codes.
#pragma once

#include <QString>
#include <QVariant>

#include "platform/dataset/param.h"

namespace tamsel::data {

enum TvAs : int {
    vAsVariant = 0, vAsString, vAsInteger, vAsFloat, vAsCurrency, vAsDateTime,
    vAsDate, vAsTime, vAsBlob, vAsMemo, vAsBCD, vAsBoolean
};

// Oracle external data type codes of declared variables.
enum TOracleType : int {
    otInteger = 3, otFloat = 4, otString = 5, otLong = 8, otDate = 12,
    otLongRaw = 24, otCLOB = 112, otBLOB = 113
};
int OracleTypeOfValue(const QVariant& value);

// Fields (a missing field raises "Field 'X' not found").
QVariant GetFieldAs(int handle, const QString& fieldName, int selector);
void SetFieldAs(int handle, const QString& fieldName, const QVariant& value, int selector);
QVariant GetFieldByNumberAs(int handle, int fieldNumber, int selector);
void SetFieldByNumberAs(int handle, int fieldNumber, const QVariant& value, int selector);
int SQLFieldCount(int handle);
bool SQLFindField(int handle, const QString& fieldName);
bool FieldIsNull(int handle, const QString& fieldName);
void SetFieldToNull(int handle, const QString& fieldName);
int GetFieldType(int handle, const QString& fieldName);
void SetFieldType(int handle, const QString& fieldName, int type);

// Field definitions; a free slot does nothing.
void AddField(int handle, const QString& fieldName, int type, int size);
void AddCalcField(int handle, const QString& fieldName, int type, int size);
void CreateFields(int handle);
void SQLSetOnCalcFields(int handle, const QString& procName);

// Parameters.
QVariant GetParamAs(int handle, const QString& paramName, int selector);
void SetParamAs(int handle, const QString& paramName, const QVariant& value, int selector);
QVariant GetParamByNumberAs(int handle, int number, int selector);
void SetParamByNumberAs(int handle, int number, const QVariant& value, int selector);
int SQLParamsCount(int handle);
// Whether the parameter is Null: it has no value, or the null text or bytes
// (what an empty text a script gives is, ScriptParamValue), which every kind
// of connection binds as Null.
bool ParIsNull(int handle, const QString& paramName);
// A value a script gives a parameter (SetParam, SetParamAs, by name or by
// number): an empty text, however the script came by it ('' or a text a
// routine made empty), is the null text, so that it is Null as in the
// classic layers; any other value as it is.
QVariant ScriptParamValue(const QVariant& v);
void SetParamToNull(int handle, const QString& paramName);
QVariant NullVariant();

class TSQLObject;
// Declares an Oracle variable of an external type (no value yet).
dataset::TParam& DeclareOracleVariable(TSQLObject& o, const QString& name, int type);

} // namespace tamsel::data
