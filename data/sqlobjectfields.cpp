#include "data/sqlobjectfields.h"

#include "data/sqlobject.h"
#include "data/textconvert.h"
#include "platform/dataset/datetimevalues.h"
#include "platform/sqldb/pgbound.h"
#include "platform/sqldb/tablesql.h"

namespace tamsel::data {

using namespace tamsel::dataset;

namespace {

bool HasParamObjects(const TSQLObject& o) { return o.HasParamObjects(); }
bool HasAdoParams(const TSQLObject& o) { return o.HasAdoParams(); }

// A number that a script's numbers would round. A numeric field keeps such
// a value as it was written (fieldtypes.h); it reads only as text.
EDataError InexactNumber(const TField& f, const QVariant& v) {
    return EDataError(QStringLiteral("Значение поля \"%1\" (%2) нельзя прочитать как число без потерь: "
                                     "в числах скрипта не помещаются все его цифры. "
                                     "Его точное значение даёт GetFieldAsString.")
                          .arg(f.fieldName(), VariantToText(v)));
}

// A date the program has no value for (datetimevalues.h): it reads only as
// text.
EDataError DateWithoutValue(const TField& f, const QVariant& v) {
    return EDataError(QStringLiteral("Значение поля \"%1\" (%2) нельзя прочитать как дату: "
                                     "у программы нет таких дат (до нашей эры, бесконечность). "
                                     "Его текст даёт GetFieldAsString.")
                          .arg(f.fieldName(), VariantToText(v)));
}

bool IsDateTimeField(const TField& f) { return f.dataType() == ftDateTime || f.dataType() == ftTimeStamp; }
bool IsTemporalField(const TField& f) { return IsDateTimeField(f) || f.dataType() == ftDate || f.dataType() == ftTime; }

// A selector that converts the value to a number, a date or a time, or a
// Boolean (rather than taking it as it is, or as text).
bool asksForNumberOrDate(int selector) {
    return (selector >= vAsInteger && selector <= vAsTime) || selector == vAsBCD || selector == vAsBoolean;
}

// The field's value as a script reads it. A date-time or time kept as the
// text the database wrote it in (digits finer than a millisecond) reads as
// its date-time or time of day. A time with a zone (a `timetz`) is its text
// as it is, so that it goes back with its zone (a script's time of day has
// none); only where a script asks for a number or a date does it read as a
// time of day, its zone dropped as the server's cast to a time drops it. A
// number no script number holds exactly, and a date the program has no
// value for, read only as text.
QVariant ReadField(const TField& f, int selector) {
    QVariant v = f.value();
    const int type = f.dataType();
    if (IsTemporalField(f) && v.typeId() == QMetaType::QString) {
        if (IsDateWithoutValue(v.toString())) {
            if (selector != vAsString)
                throw DateWithoutValue(f, v);
            return v;
        }
        TIsoDateTime iso;
        if (ParseIsoDateTime(v.toString(), &iso) && iso.date.isValid() != (type == ftTime)) {
            if (type == ftTime && iso.zoned && !asksForNumberOrDate(selector))
                return v;
            v = type == ftTime ? QVariant(iso.value().time()) : type == ftDate ? QVariant(iso.date) : QVariant(iso.value());
        }
    }
    if (selector != vAsString && IsNumericType(type)) {
        if (IsInexactDecimal(v))
            throw InexactNumber(f, v);
        const bool real = selector == vAsFloat || selector == vAsCurrency;
        if (real && (v.typeId() == QMetaType::LongLong || v.typeId() == QMetaType::ULongLong) &&
            !DoubleHoldsInteger(v.toLongLong()))
            throw InexactNumber(f, v);
    }
    switch (selector) {
    case vAsString: return VariantToText(v);
    case vAsInteger: return VariantToInteger(v);
    case vAsFloat: return VariantToFloat(v);
    case vAsCurrency: return RoundCurrency(VariantToFloat(v));
    case vAsDateTime: return VariantToDateTime(v);
    case vAsBoolean: return VariantToBoolean(v);
    default: return v;
    }
}

void WriteField(TField& f, const QVariant& v, int selector) {
    switch (selector) {
    case vAsString: f.setAsString(VariantToText(v)); break;
    case vAsInteger: f.setAsInteger(VariantToInteger(v)); break;
    case vAsFloat: f.setAsFloat(VariantToFloat(v)); break;
    case vAsCurrency: f.setAsCurrency(VariantToFloat(v)); break;
    case vAsDateTime: f.setAsDateTime(VariantToDateTime(v)); break;
    case vAsBoolean: f.setAsBoolean(VariantToBoolean(v)); break;
    default: f.setValue(v); break;
    }
}

QVariant ReadParam(const TParam& p, int selector) {
    switch (selector) {
    case vAsString:
    case vAsBlob:
    case vAsMemo: return p.asString();
    case vAsInteger: return p.asInteger();
    case vAsFloat: return p.asFloat();
    case vAsCurrency:
    case vAsBCD: return p.asCurrency();
    case vAsDateTime:
    case vAsDate:
    case vAsTime: return p.asDateTime();
    case vAsBoolean: return p.asBoolean();
    default: return p.value();
    }
}

// The bytes of a blob value: bytes as they are; a text as a text is
// written into bytes (TextToBytes): character b as byte b where every
// character is one (binary data round-trips), else its UTF-8, so that no
// character is cut to its low byte.
QByteArray BlobBytes(const QVariant& v) {
    return v.typeId() == QMetaType::QByteArray ? v.toByteArray() : TextToBytes(VariantToText(v));
}

void WriteParam(TParam& p, const QVariant& v, int selector) {
    switch (selector) {
    case vAsString: p.setAsString(v); break;
    case vAsInteger: p.setAsInteger(v); break;
    case vAsFloat: p.setAsFloat(v); break;
    case vAsCurrency: p.setAsCurrency(v); break;
    case vAsDateTime: p.setAsDateTime(v); break;
    case vAsDate: p.setAsDate(v); break;
    case vAsTime: p.setAsTime(v); break;
    case vAsBlob: p.setAsBlob(BlobBytes(v)); break;
    case vAsMemo: p.setAsMemo(VariantToText(v)); break;
    case vAsBCD: p.setAsBCD(v); break;
    case vAsBoolean: p.setAsBoolean(v); break;
    default: p.setValue(v); break;
    }
}

// A parameter by name; a procedure whose parameters could not be read from
// the server reads them again, and says why it has none of that name when
// that fails too.
TParam& NamedParam(TSQLObject& o, const QString& name) {
    TParam* p = o.DataSet.params().findParam(name);
    if (!p && o.RetryProcedureParams())
        p = o.DataSet.params().findParam(name);
    if (p)
        return *p;
    if (!o.ProcedureParamsError().isEmpty())
        throw EDataError(QStringLiteral("Параметр '%1' не найден: параметры процедуры не прочитаны с сервера. %2")
                             .arg(name, o.ProcedureParamsError()));
    throw EDataError(QStringLiteral("Параметр '%1' не найден").arg(name));
}

TParam& OracleVariable(TSQLObject& o, const QString& name) {
    TParam* p = o.DataSet.params().findParam(name);
    if (!p)
        throw EDataError(QStringLiteral("Variable '%1' is not declared").arg(name));
    return *p;
}

} // namespace

TParam& DeclareOracleVariable(TSQLObject& o, const QString& name, int type) {
    TParam& p = o.DataSet.params().add(name.trimmed());
    p.setParamType(TParamType::ptInput);
    o.OracleTypes.emplace_back(name.trimmed(), type);
    return p;
}

namespace {

TSQLObject* ObjectWithDataSet(int handle) { return SQLObjectOrNull(handle); }

} // namespace

int OracleTypeOfValue(const QVariant& value) {
    int t = FieldTypeOfValue(value);
    if (t >= ftSmallint && t <= ftWord)
        return otInteger;
    if (t >= ftFloat && t <= ftBCD)
        return otFloat;
    if (t >= ftDate && t <= ftDateTime)
        return otDate;
    if (t == ftBlob)
        return otLongRaw;
    if (t == ftOraBlob)
        return otBLOB;
    if (t == ftOraClob)
        return otCLOB;
    if (!IsNullValue(value) && value.canConvert<QString>() && value.toString().size() > 1000)
        return otLong;
    return otString;
}

// ---- fields -------------------------------------------------------------

QVariant GetFieldAs(int handle, const QString& fieldName, int selector) {
    return ReadField(SQLObjectOf(handle).DataSet.fieldByName(fieldName), selector);
}

void SetFieldAs(int handle, const QString& fieldName, const QVariant& value, int selector) {
    WriteField(SQLObjectOf(handle).DataSet.fieldByName(fieldName), value, selector);
}

QVariant GetFieldByNumberAs(int handle, int fieldNumber, int selector) {
    return ReadField(SQLObjectOf(handle).DataSet.field(fieldNumber), selector);
}

void SetFieldByNumberAs(int handle, int fieldNumber, const QVariant& value, int selector) {
    WriteField(SQLObjectOf(handle).DataSet.field(fieldNumber), value, selector);
}

int SQLFieldCount(int handle) { return SQLObjectOf(handle).DataSet.fieldCount(); }

bool SQLFindField(int handle, const QString& fieldName) {
    return SQLObjectOf(handle).DataSet.findField(fieldName) != nullptr;
}

bool FieldIsNull(int handle, const QString& fieldName) {
    return SQLObjectOf(handle).DataSet.fieldByName(fieldName).isNull();
}

void SetFieldToNull(int handle, const QString& fieldName) {
    SQLObjectOf(handle).DataSet.fieldByName(fieldName).clear();
}

int GetFieldType(int handle, const QString& fieldName) {
    TSQLObject* o = ObjectWithDataSet(handle);
    return o ? int(o->DataSet.fieldByName(fieldName).dataType()) : 0;
}

void SetFieldType(int handle, const QString& fieldName, int type) {
    SQLObjectOf(handle).DataSet.fieldByName(fieldName).setDataType(type);
}

void AddField(int handle, const QString& fieldName, int type, int size) {
    if (TSQLObject* o = ObjectWithDataSet(handle))
        o->DataSet.fieldDefs().add(fieldName, IsValidFieldType(type) ? TFieldDataType(type) : ftUnknown, size, false);
}

void AddCalcField(int handle, const QString& fieldName, int type, int size) {
    // A plain field definition, exactly as AddField makes it.
    AddField(handle, fieldName, type, size);
}

void CreateFields(int handle) {
    TSQLObject* o = ObjectWithDataSet(handle);
    if (!o)
        return;
    if (o->IsClientDataSet()) {
        o->DataSet.createDataSet();
    } else if (o->Kind() == oBDETable) {
        sqldb::CreateTable(o->Conn(), o->DataSet.commandText(), o->DataSet.fieldDefs());
    }
}

void SQLSetOnCalcFields(int handle, const QString& procName) {
    TSQLObject* o = ObjectWithDataSet(handle);
    if (!o)
        return;
    o->DataSet.setOnCalcFields([](TDataSet& ds) {
        if (TDataMd* md = TDataMd::Instance())
            md->Table1CalcFields(&ds);
    });
    DataMd().SQLObjects[handle].CalcProcName = procName;
}

// ---- parameters ---------------------------------------------------------

QVariant GetParamAs(int handle, const QString& paramName, int selector) {
    TSQLObject& o = SQLObjectOf(handle);
    if (HasParamObjects(o))
        return ReadParam(NamedParam(o, paramName), selector);
    if (HasAdoParams(o))
        return NamedParam(o, paramName).value();
    if (o.IsOracle()) {
        TParam& p = OracleVariable(o, paramName);
        if (o.OracleTypeOf(paramName) == otString && !p.isNull())
            return FromDatabaseText(p.asString());
        return p.value();
    }
    return QVariant();
}

void SetParamAs(int handle, const QString& paramName, const QVariant& value, int selector) {
    TSQLObject& o = SQLObjectOf(handle);
    if (HasParamObjects(o)) {
        WriteParam(NamedParam(o, paramName), value, selector);
    } else if (HasAdoParams(o)) {
        NamedParam(o, paramName).setValue(value);
    } else if (o.IsOracle()) {
        TParam* p = o.DataSet.params().findParam(paramName);
        if (!p) {
            int type = selector == vAsBlob ? int(otLongRaw) : OracleTypeOfValue(value);
            p = &DeclareOracleVariable(o, paramName, type);
            if (type == otLongRaw) {
                p->setAsBlob(BlobBytes(value));
                return;
            }
        }
        p->setValue(value);
    }
}

QVariant GetParamByNumberAs(int handle, int number, int selector) {
    TSQLObject& o = SQLObjectOf(handle);
    if (HasParamObjects(o))
        return ReadParam(o.DataSet.params().at(number), selector);
    if (HasAdoParams(o) || o.IsOracle())
        return o.DataSet.params().at(number).value();
    return QVariant();
}

void SetParamByNumberAs(int handle, int number, const QVariant& value, int selector) {
    TSQLObject& o = SQLObjectOf(handle);
    if (HasParamObjects(o))
        WriteParam(o.DataSet.params().at(number), value, selector);
    else if (HasAdoParams(o) || o.IsOracle())
        o.DataSet.params().at(number).setValue(value);
}

int SQLParamsCount(int handle) {
    TSQLObject& o = SQLObjectOf(handle);
    if (HasParamObjects(o) || HasAdoParams(o) || o.IsOracle())
        return o.DataSet.params().count();
    return 0;
}

bool ParIsNull(int handle, const QString& paramName) {
    TSQLObject& o = SQLObjectOf(handle);
    if (HasParamObjects(o) || HasAdoParams(o))
        return sqldb::BindsAsNull(NamedParam(o, paramName).value());
    if (o.IsOracle())
        return sqldb::BindsAsNull(OracleVariable(o, paramName).value());
    return true;
}

void SetParamToNull(int handle, const QString& paramName) {
    TSQLObject& o = SQLObjectOf(handle);
    if (HasParamObjects(o) || HasAdoParams(o)) {
        NamedParam(o, paramName).clear();
    } else if (o.IsOracle()) {
        TParam* p = o.DataSet.params().findParam(paramName);
        if (!p)
            p = &DeclareOracleVariable(o, paramName, OracleTypeOfValue(QVariant()));
        p->clear();
    }
}

QVariant ScriptParamValue(const QVariant& v) {
    if (v.typeId() == QMetaType::QString && v.toString().isEmpty())
        return QVariant(QString());
    return v;
}

QVariant NullVariant() { return QVariant(); }

} // namespace tamsel::data
