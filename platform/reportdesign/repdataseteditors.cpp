/*
 * Builds three dialogs for a dataset's settings: a query's parameters, the links from a detail
 * table's fields to its master's fields, and a query's variables. The parameter dialog edits a
 * working copy, params_, and shows one entry at a time. shown_ is the index shown, or -1 for none.
 * showing_ is set while showParam loads an entry, so the handlers that its own widget changes
 * trigger do not write back into the copy. Typed text reaches the copy through storeValue, and
 * Params() adds any text still pending. The other two dialogs keep no copy: Links() and
 * Variables() read their results from the table's cells and combo boxes.
 */
#include "platform/reportdesign/repdataseteditors.h"

#include "platform/reportdesign/repexprbuilder.h"
#include "platform/widgets/dialogtexts.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace tamsel::report {

// ---------------------------------------------------------------------------
// Parameters

TRepParamsEditorFm::TRepParamsEditorFm(const QString& caption, TRepReport* report, const QList<TRepParamInfo>& params,
                                       const QStringList& typeNames, QWidget* parent)
    : QDialog(parent), report_(report), params_(params) {
    setObjectName(QStringLiteral("ParamsEditorFm"));
    setWindowTitle(caption);
    auto* layout = new QVBoxLayout(this);
    ParamsGroup = new QGroupBox(QStringLiteral("Параметры"));
    auto* grid = new QGridLayout(ParamsGroup);
    auto* nameLabel = new QLabel(QStringLiteral("&Имя"));
    ParamList = new QListWidget;
    ParamList->setObjectName(QStringLiteral("ParamList"));
    nameLabel->setBuddy(ParamList);
    for (const TRepParamInfo& p : params_)
        ParamList->addItem(p.Name);
    auto* typeLabel = new QLabel(QStringLiteral("&Тип данных"));
    TypeCombo = new QComboBox;
    TypeCombo->setObjectName(QStringLiteral("TypeCombo"));
    TypeCombo->addItems(typeNames);
    typeLabel->setBuddy(TypeCombo);
    ValueRb = new QRadioButton(QStringLiteral("Зна&чение:"));
    ValueRb->setObjectName(QStringLiteral("ValueRb"));
    ValueEdit = new QLineEdit;
    ValueEdit->setObjectName(QStringLiteral("ValueEdit"));
    ExprButton = new QToolButton;
    ExprButton->setObjectName(QStringLiteral("ExprButton"));
    ExprButton->setText(QStringLiteral("..."));
    ExprButton->setToolTip(QStringLiteral("Вставить выражение"));
    ExprButton->setEnabled(report_ != nullptr);
    MasterRb = new QRadioButton(QStringLiteral("&Назначить из master источника"));
    MasterRb->setObjectName(QStringLiteral("MasterRb"));
    auto* valueRow = new QHBoxLayout;
    valueRow->addWidget(ValueEdit, 1);
    valueRow->addWidget(ExprButton);
    grid->addWidget(nameLabel, 0, 0);
    grid->addWidget(ParamList, 1, 0, 5, 1);
    grid->addWidget(typeLabel, 0, 1);
    grid->addWidget(TypeCombo, 1, 1);
    grid->addWidget(ValueRb, 2, 1);
    grid->addLayout(valueRow, 3, 1);
    grid->addWidget(MasterRb, 4, 1);
    grid->setRowStretch(5, 1);
    layout->addWidget(ParamsGroup, 1);
    auto* buttons = widgets::OkCancelButtons(this);
    OkButton = buttons->button(QDialogButtonBox::Ok);
    CancelButton = buttons->button(QDialogButtonBox::Cancel);
    layout->addWidget(buttons);
    setTabOrder(ParamList, TypeCombo);
    setTabOrder(TypeCombo, ValueRb);
    setTabOrder(ValueRb, ValueEdit);
    setTabOrder(ValueEdit, ExprButton);
    setTabOrder(ExprButton, MasterRb);

    // storeValue must run before showParam, while shown_ still names the old row. That way the
    // text typed for the old parameter goes into its own entry before the edit field is refilled
    // with the new one's.
    connect(ParamList, &QListWidget::currentRowChanged, this, [this](int row) {
        storeValue();
        showParam(row);
    });
    // Choosing a type sets it at once.
    connect(TypeCombo, &QComboBox::currentIndexChanged, this, [this](int index) {
        // showParam sets the combo after it has already moved shown_ to the new row, while the
        // edit still holds the old row's text. Without the showing_ guard, storeValue would copy
        // that old text into the new parameter.
        if (showing_ || shown_ < 0)
            return;
        storeValue();
        params_[shown_].TypeIndex = index;
    });
    // toggled also fires for the button being switched off, so each handler acts only on its own
    // "on" and leaves the other side to the other handler.
    connect(ValueRb, &QRadioButton::toggled, this, [this](bool on) {
        if (showing_ || shown_ < 0 || !on)
            return;
        params_[shown_].Bound = true;
        ValueEdit->setEnabled(true);
        ExprButton->setEnabled(report_ != nullptr);
    });
    // The master gives the value: no expression.
    connect(MasterRb, &QRadioButton::toggled, this, [this](bool on) {
        if (showing_ || shown_ < 0 || !on)
            return;
        params_[shown_].Bound = false;
        params_[shown_].Expression.clear();
        ValueEdit->clear();
        ValueEdit->setEnabled(false);
        ExprButton->setEnabled(false);
    });
    // editingFinished fires on Enter or when focus leaves the edit.
    connect(ValueEdit, &QLineEdit::editingFinished, this, [this] { storeValue(); });
    connect(ExprButton, &QToolButton::clicked, this, [this] { InsertExpression(); });
    // Selecting row 0 emits currentRowChanged, which shows it. An empty list emits nothing, so
    // showParam(-1) is called directly to disable the controls.
    if (!params_.isEmpty())
        ParamList->setCurrentRow(0);
    else
        showParam(-1);
    resize(460, 300);
}

void TRepParamsEditorFm::showParam(int row) {
    showing_ = true;
    // -1 arrives from currentRowChanged when the list has no current row; any row outside the copy
    // is treated the same way.
    shown_ = row >= 0 && row < params_.size() ? row : -1;
    const bool any = shown_ >= 0;
    TypeCombo->setEnabled(any);
    ValueRb->setEnabled(any);
    MasterRb->setEnabled(any);
    if (any) {
        const TRepParamInfo& p = params_.at(shown_);
        TypeCombo->setCurrentIndex(p.TypeIndex);
        // The toggled handlers return early here because showing_ is set, so loading an entry does
        // not rewrite its Bound or clear its expression.
        ValueRb->setChecked(p.Bound);
        MasterRb->setChecked(!p.Bound);
        ValueEdit->setText(p.Expression);
    } else {
        ValueEdit->clear();
    }
    // The && short-circuits, so params_.at is never reached with shown_ at -1.
    ValueEdit->setEnabled(any && params_.at(shown_).Bound);
    ExprButton->setEnabled(ValueEdit->isEnabled() && report_ != nullptr);
    showing_ = false;
}

void TRepParamsEditorFm::storeValue() {
    // Nothing is stored while the master option is chosen, so text left in the disabled edit never
    // replaces the cleared expression.
    if (shown_ < 0 || !ValueRb->isChecked())
        return;
    params_[shown_].Bound = true;
    params_[shown_].Expression = ValueEdit->text();
}

void TRepParamsEditorFm::InsertExpression() {
    if (!report_ || shown_ < 0)
        return;
    // The builder starts from the text typed so far.
    TRepExprBuilderFm builder(*report_, ValueEdit->text(), this);
    if (builder.exec() != QDialog::Accepted)
        return; // the text typed so far stays
    // If the value option was not already checked, checking it runs the ValueRb handler, which
    // sets Bound and enables the edit before the built text is stored.
    ValueRb->setChecked(true);
    ValueEdit->setText(builder.Expression->text());
    storeValue();
}

// OK and Cancel both hide the dialog, so text that never got an editingFinished is still kept in
// the copy.
void TRepParamsEditorFm::hideEvent(QHideEvent* event) {
    storeValue();
    QDialog::hideEvent(event);
}

// Merges pending text into a returned copy without touching params_, so this can be called while
// the dialog is still open.
QList<TRepParamInfo> TRepParamsEditorFm::Params() const {
    QList<TRepParamInfo> out = params_;
    if (shown_ >= 0 && ValueRb->isChecked()) {
        out[shown_].Bound = true;
        out[shown_].Expression = ValueEdit->text();
    }
    return out;
}

// ---------------------------------------------------------------------------
// Field links

TRepFieldsLinkFm::TRepFieldsLinkFm(const QString& caption, const QStringList& detailFields,
                                   const QStringList& masterFields, const QList<TRepFieldLink>& links, QWidget* parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("FieldsLinkFm"));
    setWindowTitle(QStringLiteral("Связь полей: ") + caption);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(
        QStringLiteral("Поля таблицы и поля главного набора данных, значения которых они должны иметь:")));
    // One row per detail field. Column 1 gets a combo box as its cell widget.
    Table = new QTableWidget(int(detailFields.size()), 2);
    Table->setObjectName(QStringLiteral("Links"));
    Table->setHorizontalHeaderLabels({QStringLiteral("Поле"), QStringLiteral("Поле главного набора")});
    Table->horizontalHeader()->setStretchLastSection(true);
    Table->verticalHeader()->hide();
    // Blocks editing of the field names; the combo boxes are widgets, so they stay usable.
    Table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    for (int row = 0; row < detailFields.size(); ++row) {
        const QString& detail = detailFields.at(row);
        Table->setItem(row, 0, new QTableWidgetItem(detail));
        auto* combo = new QComboBox;
        combo->setObjectName(QStringLiteral("link_") + detail);
        // The blank first item, at index 0, means "not linked".
        combo->addItem(QString());
        combo->addItems(masterFields);
        QString linked;
        // Only the first link whose detail field matches, ignoring case, counts; later duplicates
        // are ignored. The master name is trimmed before lookup.
        for (const TRepFieldLink& l : links)
            if (linked.isEmpty() && l.DetailField.compare(detail, Qt::CaseInsensitive) == 0)
                linked = l.MasterField.trimmed();
        // MatchFixedString compares whole strings without case. For example, a stored " id " is
        // trimmed to "id" and finds master field "ID" at index 1. A name that is not found gives
        // -1, which falls back to the blank item.
        const int at = linked.isEmpty() ? 0 : combo->findText(linked, Qt::MatchFixedString);
        combo->setCurrentIndex(at > 0 ? at : 0);
        Table->setCellWidget(row, 1, combo);
    }
    Table->resizeColumnToContents(0);
    layout->addWidget(Table, 1);
    layout->addWidget(widgets::OkCancelButtons(this));
    resize(440, 280);
}

// Rows left blank are skipped. The result follows row order, not the order of the links passed in.
QList<TRepFieldLink> TRepFieldsLinkFm::Links() const {
    QList<TRepFieldLink> out;
    for (int row = 0; row < Table->rowCount(); ++row) {
        const auto* combo = qobject_cast<const QComboBox*>(Table->cellWidget(row, 1));
        if (combo && !combo->currentText().isEmpty())
            out << TRepFieldLink{Table->item(row, 0)->text(), combo->currentText()};
    }
    return out;
}

// ---------------------------------------------------------------------------
// Oracle variables

TRepVariablesEditorFm::TRepVariablesEditorFm(const QString& caption, const QList<TRepVariableInfo>& variables,
                                             const QList<TRepTypeCode>& types, QWidget* parent)
    : QDialog(parent), types_(types) {
    setObjectName(QStringLiteral("VariablesEditorFm"));
    setWindowTitle(QStringLiteral("Переменные: ") + caption);
    auto* layout = new QVBoxLayout(this);
    // Starts with no rows; AddRow appends one row per variable.
    Table = new QTableWidget(0, 3);
    Table->setObjectName(QStringLiteral("Variables"));
    Table->setHorizontalHeaderLabels({QStringLiteral("Имя"), QStringLiteral("Тип"), QStringLiteral("Значение")});
    Table->horizontalHeader()->setStretchLastSection(true);
    Table->verticalHeader()->hide();
    for (const TRepVariableInfo& v : variables)
        AddRow(v);
    auto* row = new QHBoxLayout;
    AddButton = new QPushButton(QStringLiteral("&Добавить"));
    DeleteButton = new QPushButton(QStringLiteral("&Удалить"));
    row->addWidget(AddButton);
    row->addWidget(DeleteButton);
    row->addStretch(1);
    connect(AddButton, &QPushButton::clicked, this, [this] {
        // A new row takes the first type's code, or 0 if no types were given. editItem opens its
        // name cell for typing at once.
        AddRow(TRepVariableInfo{QString(), types_.isEmpty() ? 0 : types_.first().Code, QString()});
        Table->setCurrentCell(Table->rowCount() - 1, 0);
        Table->editItem(Table->item(Table->rowCount() - 1, 0));
    });
    connect(DeleteButton, &QPushButton::clicked, this, [this] {
        // Does nothing when no row is current.
        if (Table->currentRow() >= 0)
            Table->removeRow(Table->currentRow());
    });
    layout->addWidget(Table, 1);
    layout->addLayout(row);
    layout->addWidget(widgets::OkCancelButtons(this));
    resize(520, 320);
}

// Each type's code is kept as item data, and Variables() reads it back with currentData.
void TRepVariablesEditorFm::AddRow(const TRepVariableInfo& variable) {
    const int row = Table->rowCount();
    Table->insertRow(row);
    Table->setItem(row, 0, new QTableWidgetItem(variable.Name));
    auto* type = new QComboBox;
    int current = -1;
    for (int i = 0; i < types_.size(); ++i) {
        type->addItem(types_.at(i).Name, types_.at(i).Code);
        if (types_.at(i).Code == variable.TypeCode)
            current = i;
    }
    // For example, code 7 missing from the list becomes an extra item "7" with data 7, so reading
    // the row back gives 7 again.
    if (current < 0) {
        // A code the list does not name keeps its number.
        type->addItem(QString::number(variable.TypeCode), variable.TypeCode);
        current = type->count() - 1;
    }
    type->setCurrentIndex(current);
    Table->setCellWidget(row, 1, type);
    Table->setItem(row, 2, new QTableWidgetItem(variable.Value));
}

// Names are trimmed, and blank ones are skipped. Repeats are compared without case and only the
// first is kept: rows "A", "a", "B" give A and B. A row without a combo gets type 0.
QList<TRepVariableInfo> TRepVariablesEditorFm::Variables() const {
    QList<TRepVariableInfo> out;
    for (int row = 0; row < Table->rowCount(); ++row) {
        const QString name = Table->item(row, 0) ? Table->item(row, 0)->text().trimmed() : QString();
        if (name.isEmpty())
            continue;
        bool repeated = false;
        for (const TRepVariableInfo& v : out)
            repeated = repeated || v.Name.compare(name, Qt::CaseInsensitive) == 0;
        if (repeated)
            continue;
        const auto* type = qobject_cast<const QComboBox*>(Table->cellWidget(row, 1));
        out << TRepVariableInfo{name, type ? type->currentData().toInt() : 0,
                                Table->item(row, 2) ? Table->item(row, 2)->text() : QString()};
    }
    return out;
}

} // namespace tamsel::report
