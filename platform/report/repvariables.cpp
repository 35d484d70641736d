/*
 * Keeps the variables in one list, searched linearly with case-insensitive names. Category lines
 * are ordinary entries whose position alone groups the entries after them, so Put must keep an
 * existing entry's place and append only new names.
 */
#include "platform/report/repvariables.h"

namespace tamsel::report {

int TRepVariables::IndexOf(const QString& name) const {
    for (int i = 0; i < items_.size(); ++i)
        if (items_.at(i).Name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QVariant TRepVariables::Value(const QString& name) const {
    const int i = IndexOf(name);
    return i >= 0 ? items_.at(i).Value : QVariant();
}

const TRepVariable* TRepVariables::Find(const QString& name) const {
    const int i = IndexOf(name);
    return i >= 0 ? &items_.at(i) : nullptr;
}

// An existing entry keeps its stored spelling and position: putting "TOTAL" over "Total" changes
// only the value and the literal flag.
void TRepVariables::Put(const QString& name, const QVariant& value, bool literal) {
    const int i = IndexOf(name);
    if (i >= 0) {
        items_[i].Value = value;
        items_[i].Literal = literal;
    } else {
        items_.append(TRepVariable{name, value, literal});
    }
}

void TRepVariables::Delete(const QString& name) {
    const int i = IndexOf(name);
    if (i >= 0)
        items_.removeAt(i);
}

QStringList TRepVariables::Categories() const {
    QStringList out;
    for (const TRepVariable& v : items_)
        if (IsCategory(v.Name))
            out << v.Name;
    return out;
}

// Entries before the first category line gather under the empty current name, so asking for ""
// returns them. The category is matched with its leading blank.
QStringList TRepVariables::VariablesOf(const QString& category) const {
    QStringList out;
    QString current;
    for (const TRepVariable& v : items_) {
        if (IsCategory(v.Name))
            current = v.Name;
        else if (current.compare(category, Qt::CaseInsensitive) == 0)
            out << v.Name;
    }
    return out;
}

// Two lists are equal only when they hold the same entries in the same order; names are compared
// with letter case.
bool TRepVariables::operator==(const TRepVariables& o) const {
    if (items_.size() != o.items_.size())
        return false;
    for (int i = 0; i < items_.size(); ++i) {
        const TRepVariable &a = items_.at(i), &b = o.items_.at(i);
        if (a.Name != b.Name || a.Literal != b.Literal || a.Value != b.Value)
            return false;
    }
    return true;
}

} // namespace tamsel::report
