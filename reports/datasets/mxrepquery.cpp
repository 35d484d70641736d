/*
 * Keeps a report query's SQL lines and its parameter bindings and expressions, on top of the
 * parameter list of the owning component's dataset. Every change to the lines goes through
 * SetLines, which closes the dataset and gives the joined text to the owner as its new command.
 * Parameters are addressed by position in the dataset's list, while their expressions are found by
 * case-insensitive name in expressions_. EvaluateParams fills the bound parameters, and
 * WriteParams and ReadParams store each parameter's type index, bound flag and expression, in that
 * order.
 */
#include "reports/datasets/mxrepquery.h"

#include "platform/report/repformat.h"
#include "platform/report/reptemplate.h"
#include "reports/datasets/mxrepdataset.h"
#include "platform/report/repeditors.h"

#include <QDate>
#include <QRegularExpression>
#include <QTime>

namespace tamsel::reports {

using namespace tamsel::dataset;

namespace {

// One row of the parameter type table; its position in the array is the index that records store
// and the editor shows.
struct ParamType {
    TFieldDataType type;
    const char* name;
};
constexpr ParamType kParamTypes[kParamTypeCount] = {
    {ftBCD, "BCD"},           {ftBoolean, "Boolean"}, {ftCurrency, "Currency"}, {ftDate, "Date"},
    {ftDateTime, "DateTime"}, {ftInteger, "Integer"}, {ftFloat, "Float"},       {ftSmallint, "Smallint"},
    {ftString, "String"},     {ftTime, "Time"},       {ftWord, "Word"},
};

// The restriction bit that forbids changing an object in the designer.
constexpr int kRestrictionDontModify = 8;

// What a bound parameter gets when no report is being prepared.
QVariant placeholder(TFieldDataType type) {
    // Only the type decides the value: every type without a case, numbers and strings alike, gets
    // the text "0", which EvaluateParams then converts to the parameter's type.
    switch (type) {
    case ftDate:
    case ftDateTime: return QDate(2000, 1, 1);
    case ftTime: return QTime(0, 0);
    case ftBoolean: return false;
    default: return QStringLiteral("0");
    }
}

// Checks a script's list index: a non-number, a negative index or one at or past count (for
// example 3 in a three-line list) throws an error quoting the value given.
int lineIndex(const QVariant& v, int count) {
    bool ok = false;
    const int i = v.toInt(&ok);
    if (!ok || i < 0 || i >= count)
        throw report::ERepError(QStringLiteral("Индекс списка вне границ (%1)").arg(v.toString()));
    return i;
}

} // namespace

TFieldDataType ParamTypeAt(int index) {
    return index >= 0 && index < kParamTypeCount ? kParamTypes[index].type : ftUnknown;
}

int ParamTypeIndex(TFieldDataType type) {
    for (int i = 0; i < kParamTypeCount; ++i)
        if (kParamTypes[i].type == type)
            return i;
    // kParamTypeCount marks a type outside the table; WriteParams stores it as it is, and
    // ParamTypeAt reads it back as ftUnknown.
    return kParamTypeCount;
}

QString ParamTypeName(int index) {
    return index >= 0 && index < kParamTypeCount ? QLatin1String(kParamTypes[index].name) : QString();
}

TParams& TMxRepQuerySql::params() const { return o_.DataSet().params(); }

void TMxRepQuerySql::SetLines(const QStringList& lines) {
    // A new text is a new statement: the rows of the old one do not stay.
    o_.DataSet().close();
    lines_ = lines;
    // The owner gets the lines joined by single breaks with no final one, unlike Text(), which
    // ends every line with a break.
    o_.SetCommand(lines_.join(QLatin1Char('\n')));
}

QString TMxRepQuerySql::Text() const {
    QString out;
    for (const QString& line : lines_)
        out += line + QLatin1Char('\n');
    return out;
}

void TMxRepQuerySql::SetText(const QString& text) {
    static const QRegularExpression breaks(QStringLiteral("\r\n|\n|\r"));
    QStringList lines = text.split(breaks);
    // split leaves an empty last piece after a trailing break: "a\nb\n" gives a, b and an empty
    // string, and the empty one is dropped; an empty text yields one empty piece, so the query
    // gets no lines.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    SetLines(lines);
}

// Linear, case-insensitive search of the expression table; -1 when the name has no entry.
int TMxRepQuerySql::entry(const QString& name) const {
    for (int i = 0; i < expressions_.size(); ++i)
        if (expressions_.at(i).first.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

int TMxRepQuerySql::ParamCount() const { return params().count(); }
bool TMxRepQuerySql::ParamBound(int i) const { return params().at(i).bound(); }

void TMxRepQuerySql::SetParamBound(int i, bool bound) {
    TParam& p = params().at(i);
    const int e = entry(p.name());
    // Binding clears the parameter's value and keeps an entry with an empty expression, so any
    // earlier expression for the name is discarded; unbinding drops the entry altogether.
    if (bound) {
        p.clear();
        p.setBound(true);
        if (e >= 0)
            expressions_[e].second.clear();
        else
            expressions_.append({p.name(), QString()});
    } else {
        p.setBound(false);
        if (e >= 0)
            expressions_.removeAt(e);
    }
}

QString TMxRepQuerySql::ParamExpression(int i) const {
    const TParam& p = params().at(i);
    const int e = entry(p.name());
    // An entry still held for a name whose parameter is unbound is not returned.
    return p.bound() && e >= 0 ? expressions_.at(e).second : QString();
}

void TMxRepQuerySql::SetParamExpression(int i, const QString& text) {
    const TParam& p = params().at(i);
    if (!p.bound())
        return;
    const int e = entry(p.name());
    // Adds an entry when the name has none yet, so the expression is kept even without an earlier
    // SetParamBound.
    if (e >= 0)
        expressions_[e].second = text;
    else
        expressions_.append({p.name(), text});
}

void TMxRepQuerySql::EvaluateParams() {
    report::TRepReport* rep = o_.Report();
    // Expressions are calculated only while the report prepares; otherwise rep may be null, and
    // each bound parameter gets placeholder() instead.
    const bool preparing = rep && rep->Preparing();
    // The guard's destructor puts back the run info saved here, both on return and when an error
    // leaves the loop; with no report it does nothing.
    struct RestoreRunInfo {
        report::TRepReport* rep;
        report::TRepRunInfo saved;
        ~RestoreRunInfo() {
            if (rep)
                rep->SetRunInfo(saved);
        }
    } restore{rep, rep ? rep->RunInfo() : report::TRepRunInfo()};
    if (rep) {
        report::TRepRunInfo info = restore.saved;
        // Expressions are calculated with no current object and no current band.
        info.CurrentObject = nullptr;
        info.CurrentBand = nullptr;
        rep->SetRunInfo(info);
    }
    TParams& ps = params();
    for (int i = 0; i < ps.count(); ++i) {
        TParam& p = ps.at(i);
        if (!p.bound())
            continue;
        const int e = entry(p.name());
        const QString expression = e >= 0 ? expressions_.at(e).second : QString();
        try {
            const QVariant value = preparing ? rep->Calc(expression) : placeholder(p.dataType());
            const TFieldDataType type = p.dataType();
            if (type == ftUnknown) {
                // A parameter whose type was never chosen takes the value as it is.
                p.setValue(value);
                // Resets the type to ftUnknown after setValue, so the parameter stays untyped for
                // the next evaluation.
                p.setDataType(ftUnknown);
            } else {
                p.setValue(CoercedToFieldType(value, type));
            }
        } catch (const std::exception& ex) {
            // The failing expression becomes the memo's only line before the error leaves, and the
            // guard still restores the run info.
            o_.Memo = QStringList{expression};
            throw ERepDataSetError(QStringLiteral("%1: параметр %2, выражение \"%3\": %4")
                                       .arg(o_.Name, p.name(), expression, report::ErrorText(ex)));
        }
    }
}

QVariant TMxRepQuerySql::DoLineMethod(const QString& name, const QVariant& a1, const QVariant& a2,
                                      const QVariant& a3) {
    // Method names are matched upper-cased, and the indexed get and set act only when the property
    // argument is SQL; every change rebuilds the whole list through SetLines, so each one closes
    // the query.
    const QString n = name.toUpper();
    if (n == QLatin1String("GETINDEXPROPERTY") && a1.toString().toUpper() == QLatin1String("SQL"))
        return lines_.at(lineIndex(a2, int(lines_.size())));
    if (n == QLatin1String("SETINDEXPROPERTY") && a1.toString().toUpper() == QLatin1String("SQL")) {
        QStringList lines = lines_;
        lines[lineIndex(a2, int(lines.size()))] = report::RepValueToText(a3);
        SetLines(lines);
        return true;
    }
    if (n == QLatin1String("SQL.ADD")) {
        SetLines(lines_ + QStringList{report::RepValueToText(a1)});
        // SQL.ADD answers the new line's index, for example 2 after adding to a two-line list.
        return qint64(lines_.size() - 1);
    }
    if (n == QLatin1String("SQL.CLEAR")) {
        SetLines({});
        return true;
    }
    if (n == QLatin1String("SQL.DELETE")) {
        QStringList lines = lines_;
        lines.removeAt(lineIndex(a1, int(lines.size())));
        SetLines(lines);
        return true;
    }
    if (n == QLatin1String("SQL.INDEXOF"))
        return qint64(lines_.indexOf(report::RepValueToText(a1)));
    return QVariant();
}

void TMxRepQuerySql::WriteParams(report::TRepRecordWriter& w) const {
    const TParams& ps = params();
    w.WriteWord(quint16(ps.count()));
    for (int i = 0; i < ps.count(); ++i) {
        const TParam& p = ps.at(i);
        w.WriteWord(quint16(ParamTypeIndex(p.dataType())));
        w.WriteWord(p.bound() ? 1 : 0);
        w.WriteString(ParamExpression(i));
    }
}

void TMxRepQuerySql::ReadParams(report::TRepRecordReader& r) {
    const int count = r.ReadWord();
    for (int i = 0; i < count; ++i) {
        TParam& p = params().at(i); // more entries than parameters: the list's index error
        // The type is read first; the bound flag must come before the expression, because an
        // expression given to an unbound parameter is ignored.
        p.setDataType(ParamTypeAt(r.ReadWord()));
        SetParamBound(i, r.ReadWord() == 1);
        SetParamExpression(i, r.ReadString());
    }
}

bool TMxRepQuerySql::RunParamsEditor() {
    if (ParamCount() == 0)
        return false;
    QList<report::TRepParamInfo> params;
    for (int i = 0; i < ParamCount(); ++i) {
        const int type = ParamTypeIndex(this->params().at(i).dataType());
        // Types outside the table go to the editor as -1, and an edited -1 leaves the parameter's
        // type unchanged.
        params << report::TRepParamInfo{this->params().at(i).name(), type < kParamTypeCount ? type : -1, ParamBound(i),
                                        ParamExpression(i)};
    }
    QStringList typeNames;
    for (int k = 0; k < kParamTypeCount; ++k)
        typeNames << ParamTypeName(k);
    if (!report::RepObjectEditors().EditParams(o_.Name + QStringLiteral(" параметры"), o_.Report(), params, typeNames))
        return false;
    // Only positions present in both the parameter list and the edited result are written back.
    for (int i = 0; i < ParamCount() && i < params.size(); ++i) {
        const report::TRepParamInfo& p = params.at(i);
        if (p.TypeIndex >= 0)
            this->params().at(i).setDataType(ParamTypeAt(p.TypeIndex));
        SetParamBound(i, p.Bound);
        SetParamExpression(i, p.Expression);
    }
    if (o_.Report())
        o_.Report()->Modified();
    return true;
}

bool TMxRepQuerySql::RunSqlEditor() {
    QStringList lines = lines_;
    // With the do-not-modify restriction bit set, the edited lines are discarded and false is
    // returned.
    if (!report::RepObjectEditors().EditSql(o_.Name, lines) || (o_.Restrictions & kRestrictionDontModify))
        return false;
    SetLines(lines);
    if (o_.Report())
        o_.Report()->Modified();
    return true;
}

} // namespace tamsel::reports
