// The Oracle report query (records of minor version 1). Its parameters are
// Oracle variables of the wrapped dataset, declared with an Oracle type code
// and holding their own values, which the record stores as canonical texts:
// numbers with "." and no grouping, dates and times as ISO texts, whatever
// the machine's formats are. Older records hold texts in a machine's format
// (dd.mm.yyyy dates, "," decimals); those are read too.
//
//   connection, filter, master name, master fields, SQL lines, open,
//   string fields only, persistent fields, variables:
//   word count N; N x (word type code, string name, and unless the type
//   carries no value (object, reference, CLOB, BLOB, BFILE, cursor) the
//   value as text)
#include "base/datetext.h"
#include "platform/report/repcommon.h"
#include "platform/report/repeditors.h"
#include "platform/report/reptemplate.h"
#include "reports/datasets/mxrepquery.h"
#include "reports/datasets/repdsclasses.h"

#include <QDateTime>

namespace tamsel::reports {

using namespace tamsel::dataset;

namespace {

// Oracle type codes shared by the variable editor's type list, the record's type words and
// OracleVariableFieldType; a code written to a record must be one of those the reader maps, or the
// variable gets ftUnknown.
constexpr int kOracleInteger = 3, kOracleFloat = 4, kOracleString = 5, kOracleLong = 8, kOracleDate = 12,
              kOracleRaw = 23, kOracleLongRaw = 24, kOracleChar = 96, kOracleClob = 112, kOracleBlob = 113,
              kOracleCursor = 116;

// Turns a variable's value into the text the editor shows and the record stores: null gives an
// empty string, so an unset variable is saved as "" and read back as no value; doubles and floats
// go through NumberToText; dates, times and date-times get fixed ISO patterns; every other type
// goes through VariantToText.
QString canonicalText(const QVariant& v) {
    if (IsNullValue(v))
        return QString();
    switch (v.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
        return report::NumberToText(v.toDouble());
    case QMetaType::QDate:
        return v.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    case QMetaType::QTime:
        return v.toTime().toString(QStringLiteral("HH:mm:ss"));
    case QMetaType::QDateTime: {
        const QDateTime dt = v.toDateTime();
        // A date-time at exactly 00:00:00 is written as the date part alone. Milliseconds are kept
        // only when non-zero, so 10:15:00.250 is written with ".250" and 10:15:00 without.
        if (dt.time() == QTime(0, 0))
            return dt.toString(QStringLiteral("yyyy-MM-dd"));
        return dt.toString(dt.time().msec() ? QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")
                                            : QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    }
    default:
        return VariantToText(v);
    }
}

// Tries each pattern in turn and returns the first valid parse. ISO patterns come first, then the
// older day.month.year patterns with times. For patterns without hours, a failed date-time parse
// is retried as a plain QDate set to midnight.
QDateTime dateTimeOf(const QString& text) {
    static const char* const forms[] = {"yyyy-MM-dd HH:mm:ss.zzz", "yyyy-MM-dd HH:mm:ss", "yyyy-MM-ddTHH:mm:ss",
                                        "yyyy-MM-dd", "dd.MM.yyyy HH:mm:ss", "dd.MM.yyyy HH:mm"};
    for (const char* form : forms) {
        const QString f = QLatin1String(form);
        QDateTime dt = QDateTime::fromString(text, f);
        if (!dt.isValid() && !f.contains(QLatin1Char('H')))
            dt = QDateTime(QDate::fromString(text, f), QTime(0, 0));
        if (dt.isValid())
            return dt;
    }
    // A date alone as older templates hold it, day.month.year, with a year of
    // two digits read as every reader of dates reads one.
    if (const std::optional<base::DateFields> fields = base::DateFieldsIn(text, base::OwnDateFormat()))
        if (const std::optional<QDate> day = base::DateOf(*fields))
            return QDateTime(*day, QTime(0, 0));
    // An invalid QDateTime means nothing matched; valueOf then keeps the text as it was stored.
    return {};
}

// A stored text as the value of a variable of the type.
QVariant valueOf(const QString& text, TFieldDataType type) {
    // Trimming is used only for the empty check and for parsing. Blank text becomes an invalid
    // QVariant, meaning no value, and any fallback returns the untrimmed original.
    const QString t = text.trimmed();
    if (t.isEmpty())
        return QVariant();
    switch (type) {
    case ftInteger: {
        bool ok = false;
        const qlonglong n = t.toLongLong(&ok);
        // Text that is not a whole number, such as "12a", is kept as a string rather than dropped.
        return ok ? QVariant(n) : QVariant(text);
    }
    case ftFloat: {
        bool ok = false;
        // Accepts older machine-formatted numbers: commas become points and non-breaking spaces
        // are removed. So "1234,5" gives 1234.5, and "1 234,5" grouped with U+00A0 also gives
        // 1234.5.
        const double d = QString(t).replace(QLatin1Char(','), QLatin1Char('.')).remove(QChar(0xA0)).toDouble(&ok);
        return ok ? QVariant(d) : QVariant(text);
    }
    case ftDateTime: {
        const QDateTime dt = dateTimeOf(t);
        return dt.isValid() ? QVariant(dt) : QVariant(text);
    }
    default:
        return text;
    }
}

} // namespace

// Type codes whose variables carry no value text in the record or in the editor. WriteVariables
// and ReadVariables both consult this, so the value string is skipped on both sides and the stream
// stays aligned.
bool OracleTypeWithoutValue(int code) {
    return code == 108 || code == 110 || code == kOracleClob || code == kOracleBlob || code == 114 ||
           code == kOracleCursor;
}

// Gives the field type a declared variable takes. valueOf parses stored texts by this type, so
// codes mapped to ftUnknown, or to blob-like types, keep their value as plain text.
TFieldDataType OracleVariableFieldType(int code) {
    switch (code) {
    case kOracleInteger: return ftInteger;
    case kOracleFloat: return ftFloat;
    case 1:
    case kOracleString:
    case kOracleChar: return ftString;
    case kOracleLong: return ftMemo;
    case kOracleDate: return ftDateTime;
    case kOracleRaw:
    case kOracleLongRaw: return ftBlob;
    case kOracleClob: return ftOraClob;
    case kOracleBlob: return ftOraBlob;
    case kOracleCursor: return ftCursor;
    default: return ftUnknown;
    }
}

QStringList TfrMxDOAQuery::PropertyNames() const {
    return CommonPropertyNames() << QStringLiteral("Master") << QStringLiteral("MasterField")
                                 << QStringLiteral("Params") << QStringLiteral("SQL") << QStringLiteral("SQL.Count")
                                 << QStringLiteral("StringFieldsOnly");
}

// Finds or adds the parameter by trimmed name, then forces it to an input parameter of the mapped
// type. The Oracle code is kept separately in oracleTypes_. Names there match case-insensitively,
// so declaring "Id" after "ID" updates the existing entry instead of adding a second one.
TParam& TfrMxDOAQuery::DeclareVariable(const QString& name, int oracleType) {
    const QString n = name.trimmed();
    TParam* p = DataSet().params().findParam(n);
    if (!p)
        p = &DataSet().params().add(n);
    p->setParamType(TParamType::ptInput);
    p->setDataType(OracleVariableFieldType(oracleType));
    for (auto& entry : oracleTypes_)
        if (entry.first.compare(n, Qt::CaseInsensitive) == 0) {
            entry.second = oracleType;
            return *p;
        }
    oracleTypes_.emplace_back(n, oracleType);
    return *p;
}

// A parameter with no recorded code counts as a String variable. Its value is therefore written
// and edited as text.
int TfrMxDOAQuery::OracleVariableType(const QString& name) const {
    for (const auto& entry : oracleTypes_)
        if (entry.first.compare(name, Qt::CaseInsensitive) == 0)
            return entry.second;
    return kOracleString;
}

// Builds the editor's list from the current parameters. Value texts are canonical, so the editor
// sees the same form the record stores.
void TfrMxDOAQuery::RunVariablesEditor() {
    static const QList<report::TRepTypeCode> kTypes = {
        {QStringLiteral("Integer"), kOracleInteger}, {QStringLiteral("Float"), kOracleFloat},
        {QStringLiteral("String"), kOracleString},   {QStringLiteral("Char"), kOracleChar},
        {QStringLiteral("Long"), kOracleLong},       {QStringLiteral("Date"), kOracleDate},
        {QStringLiteral("Raw"), kOracleRaw},         {QStringLiteral("Long Raw"), kOracleLongRaw},
        {QStringLiteral("CLOB"), kOracleClob},       {QStringLiteral("BLOB"), kOracleBlob},
        {QStringLiteral("Cursor"), kOracleCursor}};
    QList<report::TRepVariableInfo> variables;
    const TParams& ps = DataSet().params();
    for (int i = 0; i < ps.count(); ++i) {
        const int type = OracleVariableType(ps.at(i).name());
        variables << report::TRepVariableInfo{ps.at(i).name(), type,
                                              OracleTypeWithoutValue(type) ? QString() : canonicalText(ps.at(i).value())};
    }
    // If the editor is cancelled, nothing is changed and the report is not marked modified.
    if (!report::RepObjectEditors().EditVariables(Name, variables, kTypes))
        return;
    // On confirmation the dataset is closed, and all parameters and codes are dropped before the
    // edited list is declared again. Removed variables therefore disappear, and the order follows
    // the editor's list.
    DataSet().close();
    DataSet().params().clear();
    oracleTypes_.clear();
    for (const report::TRepVariableInfo& v : variables) {
        TParam& p = DeclareVariable(v.Name, v.TypeCode);
        if (!OracleTypeWithoutValue(v.TypeCode))
            p.setValue(valueOf(v.Value, p.dataType()));
    }
    if (Report())
        Report()->Modified();
}

// Writes, per variable, its type word, its name and, only for types that carry a value, its
// canonical value text. ReadVariables reads these in the same order.
void TfrMxDOAQuery::WriteVariables(report::TRepRecordWriter& w) const {
    const TParams& ps = DataSet().params();
    w.WriteWord(quint16(ps.count()));
    for (int i = 0; i < ps.count(); ++i) {
        const TParam& p = ps.at(i);
        const int type = OracleVariableType(p.name());
        w.WriteWord(quint16(type));
        w.WriteString(p.name());
        if (!OracleTypeWithoutValue(type))
            w.WriteString(canonicalText(p.value()));
    }
}

// Mirrors WriteVariables: the type word is read before the name because it decides whether a value
// string follows.
void TfrMxDOAQuery::ReadVariables(report::TRepRecordReader& r) {
    const int count = r.ReadWord();
    for (int i = 0; i < count; ++i) {
        const int type = r.ReadWord();
        DeclareVariable(r.ReadString(), type);
        if (!OracleTypeWithoutValue(type)) {
            // The value is applied to the parameter at position i, the place DeclareVariable gave
            // this variable.
            TParam& p = DataSet().params().at(i);
            p.setValue(valueOf(r.ReadString(), p.dataType()));
        }
    }
}

// Minor version 1 marks records whose variable values are canonical texts. The write order below
// must stay the same as LoadRecord's read order.
void TfrMxDOAQuery::SaveRecord(report::TRepRecordWriter& w) {
    VersionMinor = 1;
    w.WriteString(ConnectionValue());
    WriteFilter(w);
    w.WriteString(MasterReadName());
    w.WriteString(masterFieldsText_);
    w.WriteLines(query_->Lines());
    WriteOpenFlag(w);
    w.WriteBool(DataSet().stringFieldsOnly());
    WriteFields(w);
    WriteVariables(w);
}

// Reads the pieces in the order SaveRecord writes them. The master name is read before the master
// fields, which is why the link is set again once the fields are known.
void TfrMxDOAQuery::LoadRecord(report::TRepRecordReader& r) {
    GuardedRead([&] {
        ReadConnection(r);
        ReadFilter(r);
        ReadMasterName(r, QStringLiteral("Master"));
        masterFieldsText_ = r.ReadString();
        SetMaster(masterName_); // the link needs the master fields read after the name
        query_->SetLines(r.ReadLines());
        ReadOpenFlag(r);
        DataSet().setStringFieldsOnly(r.ReadBool());
        ReadFields(r);
        ReadVariables(r);
        FinishRead();
    });
}

} // namespace tamsel::reports
