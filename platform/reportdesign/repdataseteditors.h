// The designer's editors of the dataset components (repeditors.h): a
// query's parameters, the link between a detail table's key fields and its
// master's fields, and a query's Oracle variables. Each works on a copy of
// what it edits and hands it back when the user confirms.
#pragma once

#include "platform/report/repeditors.h"

#include <QDialog>

class QComboBox;
class QGroupBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QTableWidget;
class QToolButton;

namespace tamsel::report {

class TRepReport;

// The parameters of a query: the list of names; for the one selected its
// type and either an expression for its value ("Зна&чение:", the button
// beside it opening the expression builder) or the master dataset's field
// of its name ("&Назначить из master источника"). Choosing a type sets it
// at once; leaving the expression, choosing another parameter or closing
// keeps what was typed.
class TRepParamsEditorFm : public QDialog {
    Q_OBJECT
public:
    TRepParamsEditorFm(const QString& caption, TRepReport* report, const QList<TRepParamInfo>& params,
                       const QStringList& typeNames, QWidget* parent = nullptr);

    QGroupBox* ParamsGroup;
    QListWidget* ParamList;
    QComboBox* TypeCombo;
    QRadioButton* ValueRb;
    QLineEdit* ValueEdit;
    QToolButton* ExprButton;
    QRadioButton* MasterRb;
    QPushButton *OkButton, *CancelButton;

    // The parameters as edited so far.
    QList<TRepParamInfo> Params() const;
    // Opens the expression builder over the value's text.
    void InsertExpression();

protected:
    void hideEvent(QHideEvent* event) override;

private:
    void showParam(int row);
    void storeValue();
    TRepReport* report_;
    QList<TRepParamInfo> params_;
    int shown_ = -1;
    bool showing_ = false;
};

// The link between a detail table and its master: one row per field of the
// detail offered, each given a field of the master or none. Every row given
// one is a link, wherever it stands.
class TRepFieldsLinkFm : public QDialog {
    Q_OBJECT
public:
    TRepFieldsLinkFm(const QString& caption, const QStringList& detailFields, const QStringList& masterFields,
                     const QList<TRepFieldLink>& links, QWidget* parent = nullptr);

    QTableWidget* Table;
    // The rows given a master's field, in row order.
    QList<TRepFieldLink> Links() const;
};

// A query's Oracle variables: name, type and value per row; rows are added
// and deleted with the buttons.
class TRepVariablesEditorFm : public QDialog {
    Q_OBJECT
public:
    TRepVariablesEditorFm(const QString& caption, const QList<TRepVariableInfo>& variables,
                          const QList<TRepTypeCode>& types, QWidget* parent = nullptr);

    QTableWidget* Table;
    QPushButton *AddButton, *DeleteButton;
    // The rows with a name (the first of names that repeat).
    QList<TRepVariableInfo> Variables() const;
    void AddRow(const TRepVariableInfo& variable);

private:
    QList<TRepTypeCode> types_;
};

} // namespace tamsel::report
