// The editors that report objects open in the designer: a list of texts, the
// lines of an SQL text, the field list of a dataset, the parameters of a
// query, the link between a detail's key fields and its master's fields, and
// a query's Oracle variables. Every report object, the program's dataset
// components included, reaches its editors here: this is the one way to
// install a property editor.
//
// Objects live in the engine's core, which has no widgets; the program
// installs the designer's dialogs here at start-up (and the designer itself
// while it runs when nobody has). Without them (a printout, a test of the
// core) every editor answers "cancelled" and changes nothing, so an object
// may call its editors from DesignerEdit whatever runs. An editor works on
// copies and gives them back only when the user confirmed.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace tamsel::report {

// One field of a dataset as the field editor shows and edits it. DataType is
// the field type number 0..37 of the program's field-type list.
struct TRepFieldInfo {
    QString Name;
    int DataType = 0;
    int Size = 0;
    bool Lookup = false;
    QString KeyFields;         // lookup fields: the dataset's own key fields
    QString LookupDataSet;     // the dataset the value is looked up in
    QString LookupKeyFields;   // its key fields
    QString LookupResultField; // the field whose value is shown
    bool operator==(const TRepFieldInfo& o) const {
        return Name == o.Name && DataType == o.DataType && Size == o.Size && Lookup == o.Lookup &&
               KeyFields == o.KeyFields && LookupDataSet == o.LookupDataSet &&
               LookupKeyFields == o.LookupKeyFields && LookupResultField == o.LookupResultField;
    }
};

// One parameter of a report query as the parameter editor shows and edits
// it: its type (a position in the editor's type names, -1 when it has none
// of them) and either an expression giving its value (Bound) or nothing, the
// master dataset then giving it.
struct TRepParamInfo {
    QString Name;
    int TypeIndex = -1;
    bool Bound = false;
    QString Expression;
    bool operator==(const TRepParamInfo& o) const {
        return Name == o.Name && TypeIndex == o.TypeIndex && Bound == o.Bound && Expression == o.Expression;
    }
};

// An Oracle variable: a name, a type code and its value as text.
struct TRepVariableInfo {
    QString Name;
    int TypeCode = 0;
    QString Value;
    bool operator==(const TRepVariableInfo& o) const {
        return Name == o.Name && TypeCode == o.TypeCode && Value == o.Value;
    }
};

// One link of a detail table to its master: the detail's field and the
// master's field whose value it must have.
struct TRepFieldLink {
    QString DetailField;
    QString MasterField;
    bool operator==(const TRepFieldLink& o) const {
        return DetailField == o.DetailField && MasterField == o.MasterField;
    }
};

// A type an editor offers: the name shown and the code it stands for.
struct TRepTypeCode {
    QString Name;
    int Code = 0;
};

class TRepReport;

class TRepObjectEditors {
public:
    virtual ~TRepObjectEditors();
    // The string list editor over text (lines separated by "\n"); true with
    // the edited text when the user confirmed.
    virtual bool EditStrings(const QString& caption, QString& text) = 0;
    // The SQL editor over lines; true with the edited lines when confirmed.
    virtual bool EditSql(const QString& caption, QStringList& lines) = 0;
    // The field editor over fields. available lists the fields the dataset
    // could add (its field definitions), dataSets the datasets a lookup
    // field may name. With readOnly the list is only shown; without
    // lookupFields a new field cannot be a lookup field. True with the
    // edited list when the user confirmed a changed list.
    virtual bool EditFields(const QString& caption, QList<TRepFieldInfo>& fields,
                            const QList<TRepFieldInfo>& available, const QStringList& dataSets, bool readOnly,
                            bool lookupFields) = 0;
    // The parameter editor over a query's parameters; typeNames are the
    // types a parameter may have (TypeIndex counts them), report the one
    // whose expressions the builder offers (may be null). True with the
    // edited list when the user confirmed.
    virtual bool EditParams(const QString& caption, TRepReport* report, QList<TRepParamInfo>& params,
                            const QStringList& typeNames) = 0;
    // The field-link editor: each of the detail's fields offered may take a
    // field of the master; links are the links made so far. True with every
    // field given a master's field, in the order of detailFields, when the
    // user confirmed.
    virtual bool EditFieldsLink(const QString& caption, const QStringList& detailFields,
                                const QStringList& masterFields, QList<TRepFieldLink>& links) = 0;
    // The Oracle variables editor over a query's variables, of the types
    // offered. True with the edited list when confirmed.
    virtual bool EditVariables(const QString& caption, QList<TRepVariableInfo>& variables,
                               const QList<TRepTypeCode>& types) = 0;
};

// The installed editors, or a stand-in that cancels every edit; never null.
TRepObjectEditors& RepObjectEditors();
// Installs editors (not owned; nullptr restores the stand-in) and returns
// the ones installed before (nullptr for the stand-in).
TRepObjectEditors* SetRepObjectEditors(TRepObjectEditors* editors);

} // namespace tamsel::report
