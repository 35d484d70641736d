// The editors report objects open from the designer (repeditors.h): a list
// of texts, an SQL text with syntax colouring, and a dataset's field list
// (add fields from the dataset's definitions, make a new field, a lookup
// one included where the dataset allows it, delete fields).
// TRepQtObjectEditors serves the seam with these and the dataset
// components' editors.
#pragma once

#include "platform/report/repeditors.h"

#include <QDialog>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;
class QsciScintilla;

namespace tamsel::report {

class TRepStringsEditorFm : public QDialog {
    Q_OBJECT
public:
    TRepStringsEditorFm(const QString& caption, const QString& text, QWidget* parent = nullptr);
    QPlainTextEdit* Lines;
    QLabel* Count;
    QString Text() const;
};

class TRepSqlEditorFm : public QDialog {
    Q_OBJECT
public:
    TRepSqlEditorFm(const QString& caption, const QStringList& lines, QWidget* parent = nullptr);
    QsciScintilla* Editor;
    QStringList Lines() const;
};

class TRepFieldsEditorFm : public QDialog {
    Q_OBJECT
public:
    TRepFieldsEditorFm(const QString& caption, const QList<TRepFieldInfo>& fields,
                       const QList<TRepFieldInfo>& available, const QStringList& dataSets, bool readOnly,
                       QWidget* parent = nullptr, bool lookupFields = true);

    QTableWidget* Table;
    QPushButton *AddButton, *NewButton, *DeleteButton;
    QList<TRepFieldInfo> Fields;

    // The available fields not in the list yet.
    QList<TRepFieldInfo> Addable() const;
    // Adds these fields; names already in the list are skipped.
    void AddFields(const QList<TRepFieldInfo>& fields);
    // Adds a new field; false (and nothing added) for an empty or used name.
    bool AddNewField(const TRepFieldInfo& field);
    void DeleteRow(int row);

private:
    void showFields();
    void chooseFieldsToAdd();
    void askNewField();
    QList<TRepFieldInfo> available_;
    QStringList dataSets_;
    bool lookupFields_ = true;
};

// The designer's dialogs behind the seam (the dataset components' own
// editors are in repdataseteditors.h).
class TRepQtObjectEditors : public TRepObjectEditors {
public:
    bool EditStrings(const QString& caption, QString& text) override;
    bool EditSql(const QString& caption, QStringList& lines) override;
    bool EditFields(const QString& caption, QList<TRepFieldInfo>& fields, const QList<TRepFieldInfo>& available,
                    const QStringList& dataSets, bool readOnly, bool lookupFields) override;
    bool EditParams(const QString& caption, TRepReport* report, QList<TRepParamInfo>& params,
                    const QStringList& typeNames) override;
    bool EditFieldsLink(const QString& caption, const QStringList& detailFields, const QStringList& masterFields,
                        QList<TRepFieldLink>& links) override;
    bool EditVariables(const QString& caption, QList<TRepVariableInfo>& variables,
                       const QList<TRepTypeCode>& types) override;
};

} // namespace tamsel::report
