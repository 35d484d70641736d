// The dictionary variables of a report: an ordered list of names and values.
//
// A name beginning with a blank is a category line: the variables after it,
// up to the next category line, belong to that category (the designer shows
// them grouped that way). Names compare ignoring letter case; setting an
// existing name keeps its place, a new one is appended.
//
// A value is used by expressions as follows: a text is itself an expression
// (so 'abc' in quotes is the text abc, and 2*3 is 6), unless it was stored
// as a literal, which stands for itself and is never parsed; any other value
// (a number, a date, a Boolean, Null) stands for itself.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace tamsel::report {

struct TRepVariable {
    QString Name;
    QVariant Value;
    bool Literal = false;
};

class TRepVariables {
public:
    static bool IsCategory(const QString& name) { return name.startsWith(QLatin1Char(' ')); }

    int Count() const { return int(items_.size()); }
    const TRepVariable& At(int i) const { return items_.at(i); }
    // -1 when absent.
    int IndexOf(const QString& name) const;
    bool Contains(const QString& name) const { return IndexOf(name) >= 0; }
    // Null when absent.
    QVariant Value(const QString& name) const;
    const TRepVariable* Find(const QString& name) const;

    // Sets an expression value (or a non-text value).
    void Set(const QString& name, const QVariant& value) { Put(name, value, false); }
    // Sets a text that stands for itself.
    void SetLiteral(const QString& name, const QString& text) { Put(name, text, true); }
    void Put(const QString& name, const QVariant& value, bool literal);
    void Delete(const QString& name);
    void Clear() { items_.clear(); }

    // The category lines (with their leading blank), in order.
    QStringList Categories() const;
    // The variables under a category line ("" for those before the first one).
    QStringList VariablesOf(const QString& category) const;

    bool operator==(const TRepVariables& o) const;

private:
    QList<TRepVariable> items_;
};

} // namespace tamsel::report
