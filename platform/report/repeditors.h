// The editors that report objects open in the designer: a list of texts, the
// lines of an SQL text, the field list of a dataset.
//
// Objects live in the engine's core, which has no widgets; the designer
// installs the dialogs here when it starts. Without a designer (a preview, a
// printout, a test of the core) every editor answers "cancelled" and changes
// nothing, so an object may call its editors from DesignerEdit whatever runs.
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
    // field may name. With readOnly the list is only shown. True with the
    // edited list when the user confirmed a changed list.
    virtual bool EditFields(const QString& caption, QList<TRepFieldInfo>& fields,
                            const QList<TRepFieldInfo>& available, const QStringList& dataSets, bool readOnly) = 0;
};

// The installed editors, or a stand-in that cancels every edit; never null.
TRepObjectEditors& RepObjectEditors();
// Installs editors (not owned; nullptr restores the stand-in) and returns
// the ones installed before (nullptr for the stand-in).
TRepObjectEditors* SetRepObjectEditors(TRepObjectEditors* editors);

} // namespace tamsel::report
