// The SQL text and parameters shared by the dbExpress, BDE, Advantage and
// ADO report queries.
//
// A parameter is either bound to a report expression, evaluated each time
// the query opens (and before EXECSQL), or left to the master dataset named
// by the query's DataSource, which fills it from its field of the same
// name. The binding lives in the parameter (its bound flag); the expression
// in an expression table kept by name, so both survive a new SQL text for
// the names that stay. Evaluated values are given to the parameters as
// typed values, converted to the parameter's type (never through text).
#pragma once

#include "platform/dataset/dataset.h"
#include "platform/report/reprecord.h"

#include <QList>
#include <QPair>
#include <QStringList>
#include <QVariant>

namespace tamsel::reports {

class TMxRepDataSet;

// The eleven types a report parameter may have, by their index in records.
inline constexpr int kParamTypeCount = 11;
dataset::TFieldDataType ParamTypeAt(int index); // ftUnknown outside 0..10
int ParamTypeIndex(dataset::TFieldDataType type); // 11 for a type outside the table
QString ParamTypeName(int index);

class TMxRepQuerySql {
public:
    explicit TMxRepQuerySql(TMxRepDataSet& owner) : o_(owner) {}

    const QStringList& Lines() const { return lines_; }
    // Sets the lines and closes the query; the dataset rebuilds its
    // parameters from the text.
    void SetLines(const QStringList& lines);
    // The lines as one text, each ended by a line break.
    QString Text() const;
    // Splits at line breaks (a final break adds no empty line).
    void SetText(const QString& text);

    // Parameters by position in the dataset's parameter list.
    int ParamCount() const;
    bool ParamBound(int i) const;
    void SetParamBound(int i, bool bound);
    QString ParamExpression(int i) const; // empty when unbound
    void SetParamExpression(int i, const QString& text); // ignored when unbound

    // Gives every bound parameter its value: the expression's value while a
    // report is being prepared, a placeholder otherwise (the designer, a
    // template being loaded). The report's current object and band are
    // restored whatever happens; a failing expression becomes the memo's
    // only line and the error names the component and the expression.
    void EvaluateParams();

    // The line-list methods under the list name "SQL"; Null when the name
    // is none of them.
    QVariant DoLineMethod(const QString& name, const QVariant& a1, const QVariant& a2, const QVariant& a3);

    void WriteParams(report::TRepRecordWriter& w) const;
    void ReadParams(report::TRepRecordReader& r);

    // The parameter and SQL editors; true when the user confirmed a change
    // (the report is then told it changed). A query without parameters has
    // nothing to edit.
    bool RunParamsEditor();
    bool RunSqlEditor();

private:
    int entry(const QString& name) const;
    dataset::TParams& params() const;

    TMxRepDataSet& o_;
    QStringList lines_;
    QList<QPair<QString, QString>> expressions_; // name -> expression
};

} // namespace tamsel::reports
