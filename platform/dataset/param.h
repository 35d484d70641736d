// Parameters of SQL texts.
//
// ScanSQLParams finds the ":NAME" placeholders of a SQL text. A name is a
// letter or "_" followed by letters, digits and "_", or a double-quoted
// name (":"x y""). The text is read as its database reads it (sqllexer.h):
// nothing inside a literal, a quoted name or a comment is a placeholder;
// nor are "::" (a cast) and ":=" (a routine's named argument).
// The scan yields one parameter per distinct name (compared without regard
// to case) in the order of first use, and the text rewritten with one "?"
// per occurrence, so a driver binds by position: occurrence i is bound to
// the parameter at placeholderParams[i].
//
// TParams is the parameter list of a dataset. Setting a new text through
// TParams::parse rebuilds the list; with keepValues on, a parameter whose
// name survives keeps its value, type, direction and bound flag.
//
// A parameter is bound when something gave it its value on purpose (a
// report expression, say); a detail dataset fills only the parameters that
// are not bound from its master's fields.
#pragma once

#include "platform/dataset/fieldtypes.h"
#include "platform/dataset/sqllexer.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <vector>

namespace tamsel::dataset {

struct TSQLParamScan {
    QStringList names;                  // distinct names, first use order, as written
    QString positionalText;             // the text with each ":NAME" replaced by "?"
    std::vector<int> placeholderParams; // per "?" in positionalText: index into names
    std::vector<qsizetype> placeholderOffsets; // per "?": its position in positionalText
};
TSQLParamScan ScanSQLParams(const QString& sql, TSqlDialect dialect = TSqlDialect::Postgres);

enum class TParamType { ptUnknown, ptInput, ptOutput, ptInputOutput, ptResult };

class TParam {
public:
    explicit TParam(const QString& name = {}) : name_(name) {}

    const QString& name() const { return name_; }
    TFieldDataType dataType() const { return dataType_; }
    void setDataType(TFieldDataType t) { dataType_ = t; }
    TParamType paramType() const { return paramType_; }
    void setParamType(TParamType t) { paramType_ = t; }
    bool bound() const { return bound_; }
    void setBound(bool on) { bound_ = on; }

    // The value; Null is the invalid QVariant.
    const QVariant& value() const { return value_; }
    bool isNull() const { return !value_.isValid(); }
    // Plain value, kept as given; a parameter without a type takes the
    // value's type.
    void setValue(const QVariant& v);
    void clear() { value_ = QVariant(); }

    QString asString() const { return VariantToText(value_); }
    qlonglong asInteger() const { return VariantToInteger(value_); }
    double asFloat() const { return VariantToFloat(value_); }
    double asCurrency() const { return RoundCurrency(VariantToFloat(value_)); }
    QDateTime asDateTime() const { return VariantToDateTime(value_); }
    bool asBoolean() const { return VariantToBoolean(value_); }
    QByteArray asBytes() const { return VariantToBytes(value_); }

    // Typed writers: each sets the parameter's type and converts the value
    // (a value that cannot be converted raises DatasetError).
    void setAsString(const QVariant& v);     // String
    void setAsInteger(const QVariant& v);    // Integer
    void setAsFloat(const QVariant& v);      // Float
    void setAsCurrency(const QVariant& v);   // Currency, 4 places
    void setAsDateTime(const QVariant& v);   // DateTime
    void setAsDate(const QVariant& v);       // Date
    void setAsTime(const QVariant& v);       // Time
    void setAsBlob(const QByteArray& bytes); // Blob
    void setAsMemo(const QString& text);     // Memo
    void setAsBCD(const QVariant& v);        // BCD, exact: a decimal a double would round stays its text
    void setAsBoolean(const QVariant& v);    // Boolean

private:
    void setTyped(TFieldDataType t, const QVariant& v);

    QString name_;
    TFieldDataType dataType_ = ftUnknown;
    TParamType paramType_ = TParamType::ptUnknown;
    bool bound_ = false;
    QVariant value_;
};

class TParams {
public:
    int count() const { return int(params_.size()); }
    TParam& at(int i);               // raises DatasetError out of range
    const TParam& at(int i) const;
    TParam* findParam(const QString& name);  // case ignored; nullptr when missing
    const TParam* findParam(const QString& name) const;
    // Like findParam, but raises DatasetError "Parameter 'X' not found".
    TParam& paramByName(const QString& name);
    TParam& add(const QString& name);  // appends (no duplicate check)
    void clear() { params_.clear(); }

    // Rebuilds the list from a SQL text (ScanSQLParams) and returns the scan.
    TSQLParamScan parse(const QString& sql, bool keepValues, TSqlDialect dialect = TSqlDialect::Postgres);

private:
    std::vector<TParam> params_;
};

}  // namespace tamsel::dataset
