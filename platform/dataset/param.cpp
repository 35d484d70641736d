// Parameter scanning and the parameter list.
#include "platform/dataset/param.h"

#include <QDate>
#include <QTime>

namespace tamsel::dataset {

static bool isNameStart(QChar c) { return c == QLatin1Char('_') || c.isLetter(); }
static bool isNameChar(QChar c) { return c == QLatin1Char('_') || c.isLetterOrNumber(); }

// The lexer's tokens are walked so that only a bare ':' symbol outside literals, quoted names and
// comments can start a placeholder. `copied` marks the first source character not yet moved to
// `out`. Each placeholder appends the text before its colon, then "?", then jumps past the name.
// Example: "a=:x or b=:X" gives names ["x"], placeholderParams [0, 0] and positionalText "a=? or
// b=?".
TSQLParamScan ScanSQLParams(const QString& sql, TSqlDialect dialect) {
    TSQLParamScan scan;
    QString out;
    out.reserve(sql.size());
    qsizetype copied = 0; // sql[copied..) not yet appended to out
    const qsizetype n = sql.size();
    TSqlLexer lexer(sql, dialect);
    while (lexer.next()) {
        if (lexer.kind() != TSqlLexer::Symbol || lexer.symbol() != QLatin1Char(':'))
            continue;
        const qsizetype i = lexer.start();
        // "::" is a cast, ":=" names a routine's argument.
        if (lexer.after() == QLatin1Char(':') || lexer.after() == QLatin1Char('=')) {
            // The second ':' or the '=' is consumed here, so the next loop does not read it as a
            // fresh colon; otherwise "x::int" would turn ":int" into a placeholder.
            lexer.next();
            continue;
        }
        QString name;
        qsizetype end = i + 1;
        if (end < n && sql[end] == QLatin1Char('"')) {
            const qsizetype close = sql.indexOf(QLatin1Char('"'), end + 1);
            // Only a closed, non-empty quoted name counts. For ":""" or an unclosed quote the name
            // stays empty and the colon is kept as written.
            if (close > end + 1) {
                name = sql.mid(end + 1, close - end - 1);
                end = close + 1;
            }
        } else if (end < n && isNameStart(sql[end])) {
            while (end < n && isNameChar(sql[end])) ++end;
            name = sql.mid(i + 1, end - i - 1);
        }
        // A colon with no name is left in the text. `copied` is not advanced, so the colon is
        // copied with the text around it.
        if (name.isEmpty())
            continue;
        int index = -1;
        // Names are deduplicated without regard to case by a linear search. The spelling of the
        // first use is the one kept in `names`.
        for (int k = 0; k < scan.names.size(); ++k)
            if (scan.names[k].compare(name, Qt::CaseInsensitive) == 0) { index = k; break; }
        if (index < 0) {
            index = int(scan.names.size());
            scan.names.append(name);
        }
        scan.placeholderParams.push_back(index);
        out.append(QStringView(sql).mid(copied, i - copied));
        // The offset is taken after the preceding text has been appended, so it is exactly the
        // index of the "?" about to be written.
        scan.placeholderOffsets.push_back(out.size());
        out.append(QLatin1Char('?'));
        copied = end;
        // The lexer is moved past the name, so a quoted name such as ":"x y"" is not lexed again
        // as a quoted identifier.
        lexer.skipTo(end); // on after the name
    }
    out.append(QStringView(sql).mid(copied));
    scan.positionalText = out;
    return scan;
}

void TParam::setValue(const QVariant& v) {
    // A Null value clears the parameter but leaves its data type as it was.
    if (IsNullValue(v)) {
        value_ = QVariant();
        return;
    }
    // The value is kept as given; the database converts it when binding.
    if (dataType_ == ftUnknown) dataType_ = FieldTypeOfValue(v);
    value_ = v;
}

void TParam::setTyped(TFieldDataType t, const QVariant& v) {
    QVariant c = CoercedToFieldType(v, t);  // raises before anything changes
    dataType_ = t;
    value_ = c;
}

void TParam::setAsString(const QVariant& v) { setTyped(ftString, v); }
void TParam::setAsInteger(const QVariant& v) { setTyped(ftInteger, v); }
void TParam::setAsFloat(const QVariant& v) { setTyped(ftFloat, v); }
void TParam::setAsCurrency(const QVariant& v) { setTyped(ftCurrency, v); }
void TParam::setAsDateTime(const QVariant& v) { setTyped(ftDateTime, v); }
void TParam::setAsDate(const QVariant& v) { setTyped(ftDate, v); }
void TParam::setAsTime(const QVariant& v) { setTyped(ftTime, v); }
void TParam::setAsBlob(const QByteArray& bytes) { setTyped(ftBlob, bytes); }
void TParam::setAsMemo(const QString& text) { setTyped(ftMemo, text); }
void TParam::setAsBoolean(const QVariant& v) { setTyped(ftBoolean, v); }

void TParam::setAsBCD(const QVariant& v) { setTyped(ftBCD, v); }

TParam& TParams::at(int i) {
    if (i < 0 || i >= count()) throw DatasetError(QStringLiteral("Индекс параметра %1 вне допустимых границ").arg(i));
    return params_[size_t(i)];
}

// The const overload goes through the non-const one, so the range check and its error exist in one
// place only.
const TParam& TParams::at(int i) const { return const_cast<TParams*>(this)->at(i); }

TParam* TParams::findParam(const QString& name) {
    for (TParam& p : params_)
        if (p.name().compare(name, Qt::CaseInsensitive) == 0) return &p;
    return nullptr;
}

const TParam* TParams::findParam(const QString& name) const { return const_cast<TParams*>(this)->findParam(name); }

TParam& TParams::paramByName(const QString& name) {
    if (TParam* p = findParam(name)) return *p;
    throw DatasetError(QStringLiteral("Параметр '%1' не найден").arg(name));
}

// The returned reference points into a std::vector. A later add or parse may reallocate it and
// invalidate references or pointers obtained earlier.
TParam& TParams::add(const QString& name) {
    params_.emplace_back(name);
    return params_.back();
}

// The new list is built beside the old one, so findParam still searches the old parameters while
// fresh ones are made. Parameters no longer named in the text are dropped.
TSQLParamScan TParams::parse(const QString& sql, bool keepValues, TSqlDialect dialect) {
    TSQLParamScan scan = ScanSQLParams(sql, dialect);
    std::vector<TParam> fresh;
    fresh.reserve(size_t(scan.names.size()));
    for (const QString& name : scan.names) {
        const TParam* old = keepValues ? findParam(name) : nullptr;
        if (old) {
            TParam kept = *old;
            // The survivor takes the name as spelled in the new text. Example: an old "ID" matched
            // by ":id" becomes "id" and keeps its value.
            TParam renamed(name);
            renamed.setDataType(kept.dataType());
            renamed.setParamType(kept.paramType());
            renamed.setBound(kept.bound());
            // The type is set before setValue, so setValue keeps it and stores the old value
            // unconverted.
            if (!kept.isNull()) renamed.setValue(kept.value());
            fresh.push_back(std::move(renamed));
        } else {
            fresh.emplace_back(name);
        }
    }
    // The old list is replaced whole, which invalidates every earlier reference to its parameters.
    params_ = std::move(fresh);
    return scan;
}

}  // namespace tamsel::dataset
