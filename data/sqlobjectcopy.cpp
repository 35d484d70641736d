/*
 * Copies between SQL objects, each handle resolved through SQLObjectOf. MapPairs turns a field map
 * into (source, destination) name pairs. CopyFields and CopyFieldsToParam look up each pair and
 * copy the source field's current value, silently skipping a pair whose source or destination is
 * missing. CopyToTemp hands the whole result to CopyDataSet, and CopyToTempCreate first frees any
 * object of the given name and creates a plain client dataset in its place.
 */
#include "data/sqlobjectcopy.h"

#include "data/sqlobject.h"
#include "platform/dataset/datasetcopy.h"

namespace tamsel::data {

using namespace tamsel::dataset;

namespace {

// The (source, destination) name pairs of a field map.
std::vector<std::pair<QString, QString>> MapPairs(const TDataSet& source, const QString& fieldMap) {
    std::vector<std::pair<QString, QString>> pairs;
    // A blank map pairs each source field with itself, so only destination fields of the same name
    // receive values.
    if (fieldMap.trimmed().isEmpty()) {
        for (const QString& n : source.fieldNames())
            pairs.emplace_back(n, n);
        return pairs;
    }
    // Items split at the first '=', with blanks trimmed and empty items skipped: "ID = CUST_ID;;X"
    // gives the one pair (ID, CUST_ID), and X is dropped for having no '='.
    for (const QString& item : fieldMap.split(';', Qt::SkipEmptyParts)) {
        int eq = item.indexOf('=');
        if (eq < 0)
            continue;
        pairs.emplace_back(item.left(eq).trimmed(), item.mid(eq + 1).trimmed());
    }
    return pairs;
}

} // namespace

void CopyFields(int from, int to, const QString& fieldMap) {
    TDataSet& a = SQLObjectOf(from).DataSet;
    TDataSet& b = SQLObjectOf(to).DataSet;
    for (const auto& [src, dst] : MapPairs(a, fieldMap)) {
        TField* s = a.findField(src);
        TField* d = b.findField(dst);
        if (s && d)
            d->setValue(s->value());
    }
}

void CopyFieldsToParam(int from, int to, const QString& fieldMap) {
    TDataSet& a = SQLObjectOf(from).DataSet;
    TSQLObject& b = SQLObjectOf(to);
    // Kinds without parameter objects receive nothing and raise nothing.
    if (!b.HasParamObjects())
        return;
    for (const auto& [src, dst] : MapPairs(a, fieldMap)) {
        TField* s = a.findField(src);
        TParam* p = b.DataSet.params().findParam(dst);
        if (s && p)
            p->setValue(s->value());
    }
}

void CopyToTemp(int from, int to, int limit) {
    TSQLObject& b = SQLObjectOf(to);
    if (!b.IsPlainClientDataSet())
        throw EDataError(QStringLiteral("Component is not oClientDataSet"));
    CopyDataSet(SQLObjectOf(from).DataSet, b.DataSet, limit);
}

int CopyToTempCreate(int from, const QString& name, int limit) {
    // Frees any object already holding the name, so CreateSQL can register the new one under it.
    FreeSQL(FindSQL(name));
    int h = CreateSQL(0, oClientDataSet, name, false);
    if (h < 0)
        return -1;
    // The new handle is returned even though CopyToTemp may raise after the object is registered.
    CopyToTemp(from, h, limit);
    return h;
}

} // namespace tamsel::data
