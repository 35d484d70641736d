/*
 * Implements the designer's dialogs for a string list, an SQL text and a dataset's field list. It
 * also implements the TRepQtObjectEditors methods, which open these dialogs and the dataset
 * component editors modally over the active window. Each seam method builds its dialog from the
 * caller's values and runs it. It writes back into the reference arguments only when the dialog is
 * accepted, and returns whether it wrote. The fields editor keeps its working copy in Fields, and
 * each change to it is followed by showFields, which redraws the table.
 */
#include "platform/reportdesign/repobjecteditors.h"

#include "platform/dataset/fieldtypes.h"
#include "platform/reportdesign/repdataseteditors.h"
#include "platform/widgets/dialogtexts.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>
#include <Qsci/qscicommand.h>
#include <Qsci/qscicommandset.h>
#include <Qsci/qscilexersql.h>
#include <Qsci/qsciscintilla.h>

namespace tamsel::report {

namespace {

QDialogButtonBox* okCancel(QDialog* dialog) { return widgets::OkCancelButtons(dialog); }

// Field types are stored as integer codes; the table shows the name dataset::FieldTypeName gives
// for a code.
QString typeName(int type) { return dataset::FieldTypeName(type); }

} // namespace

// ---------------------------------------------------------------------------
// Strings

TRepStringsEditorFm::TRepStringsEditorFm(const QString& caption, const QString& text, QWidget* parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("StringsEditorFm"));
    setWindowTitle(QStringLiteral("Список строк: ") + caption);
    auto* layout = new QVBoxLayout(this);
    Lines = new QPlainTextEdit(text);
    Lines->setObjectName(QStringLiteral("Lines"));
    Lines->setLineWrapMode(QPlainTextEdit::NoWrap);
    Count = new QLabel;
    auto count = [this] {
        // An empty text counts as 0 lines because a QPlainTextEdit always has at least one block.
        // Otherwise a trailing newline adds a line, so "a\nb\n" shows 3.
        Count->setText(QStringLiteral("Строк: %1").arg(Lines->toPlainText().isEmpty() ? 0 : Lines->blockCount()));
    };
    connect(Lines, &QPlainTextEdit::textChanged, this, count);
    // Run once so the label is right before the first edit.
    count();
    layout->addWidget(Lines, 1);
    layout->addWidget(Count);
    layout->addWidget(okCancel(this));
    resize(420, 320);
}

QString TRepStringsEditorFm::Text() const { return Lines->toPlainText(); }

// ---------------------------------------------------------------------------
// SQL

TRepSqlEditorFm::TRepSqlEditorFm(const QString& caption, const QStringList& lines, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("SqlEditorFm"));
    setWindowTitle(QStringLiteral("SQL: ") + caption);
    auto* layout = new QVBoxLayout(this);
    Editor = new QsciScintilla;
    Editor->setObjectName(QStringLiteral("Editor"));
    auto* lexer = new QsciLexerSQL(Editor);
    Editor->setLexer(lexer);
    // UTF-8 mode so non-ASCII SQL text is shown and returned intact.
    Editor->setUtf8(true);
    Editor->setMarginLineNumbers(0, true);
    // The margin is sized to fit four digits of line numbers.
    Editor->setMarginWidth(0, QStringLiteral("0000"));
    Editor->setText(lines.join(QLatin1Char('\n')));
    // Esc cancels the dialog, as in every other editor. The control takes
    // every key pressed in it, Esc included (it closes a call tip with it):
    // its binding is dropped so that Esc reaches the dialog as a shortcut.
    if (QsciCommand* escape = Editor->standardCommands()->boundTo(Qt::Key_Escape))
        escape->setKey(0);
    new QShortcut(QKeySequence(Qt::Key_Escape), this, this, &QDialog::reject);
    layout->addWidget(Editor, 1);
    layout->addWidget(okCancel(this));
    resize(560, 360);
}

QStringList TRepSqlEditorFm::Lines() const {
    QString text = Editor->text();
    // CRLF is normalised so pasted Windows text leaves no '\r' at line ends. An empty text gives
    // an empty list rather than one empty line, matching what join produced from an empty list.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    if (text.isEmpty())
        return {};
    return text.split(QLatin1Char('\n'));
}

// ---------------------------------------------------------------------------
// Fields

TRepFieldsEditorFm::TRepFieldsEditorFm(const QString& caption, const QList<TRepFieldInfo>& fields,
                                       const QList<TRepFieldInfo>& available, const QStringList& dataSets,
                                       bool readOnly, QWidget* parent, bool lookupFields)
    : QDialog(parent), Fields(fields), available_(available), dataSets_(dataSets), lookupFields_(lookupFields) {
    setObjectName(QStringLiteral("FieldsEditorFm"));
    setWindowTitle(QStringLiteral("Поля: ") + caption);
    auto* layout = new QVBoxLayout(this);
    // Columns are name, type, size and lookup. Cells are not editable; Fields changes only through
    // the buttons.
    Table = new QTableWidget(0, 4);
    Table->setObjectName(QStringLiteral("Fields"));
    Table->setHorizontalHeaderLabels(
        {QStringLiteral("Имя"), QStringLiteral("Тип"), QStringLiteral("Размер"), QStringLiteral("Подстановка")});
    Table->horizontalHeader()->setStretchLastSection(true);
    Table->verticalHeader()->hide();
    Table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Table->setSelectionBehavior(QAbstractItemView::SelectRows);
    auto* row = new QHBoxLayout;
    AddButton = new QPushButton(QStringLiteral("Добавить поля..."));
    NewButton = new QPushButton(QStringLiteral("Новое поле..."));
    DeleteButton = new QPushButton(QStringLiteral("Удалить"));
    row->addWidget(AddButton);
    row->addWidget(NewButton);
    row->addWidget(DeleteButton);
    row->addStretch(1);
    // In read-only mode all three change buttons are disabled, so Fields stays as passed in.
    AddButton->setEnabled(!readOnly);
    NewButton->setEnabled(!readOnly);
    DeleteButton->setEnabled(!readOnly);
    connect(AddButton, &QPushButton::clicked, this, [this] { chooseFieldsToAdd(); });
    connect(NewButton, &QPushButton::clicked, this, [this] { askNewField(); });
    // currentRow is -1 when no row is current, which DeleteRow ignores.
    connect(DeleteButton, &QPushButton::clicked, this, [this] { DeleteRow(Table->currentRow()); });
    layout->addWidget(Table, 1);
    layout->addLayout(row);
    layout->addWidget(okCancel(this));
    showFields();
    resize(520, 340);
}

void TRepFieldsEditorFm::showFields() {
    // Every row is rebuilt from Fields, so table row i is always Fields.at(i), which DeleteRow
    // relies on.
    Table->setRowCount(int(Fields.size()));
    for (int i = 0; i < Fields.size(); ++i) {
        const TRepFieldInfo& f = Fields.at(i);
        Table->setItem(i, 0, new QTableWidgetItem(f.Name));
        Table->setItem(i, 1, new QTableWidgetItem(typeName(f.DataType)));
        // A size of 0 shows as an empty cell.
        Table->setItem(i, 2, new QTableWidgetItem(f.Size ? QString::number(f.Size) : QString()));
        // A lookup reads as keys → dataset.result (lookup keys), for example "ID → Clients.Name
        // (ClientID)".
        Table->setItem(i, 3,
                       new QTableWidgetItem(f.Lookup ? QStringLiteral("%1 → %2.%3 (%4)")
                                                           .arg(f.KeyFields, f.LookupDataSet, f.LookupResultField,
                                                                f.LookupKeyFields)
                                                     : QString()));
    }
}

// Names match case-insensitively, so a field already present as "id" hides an available "ID".
QList<TRepFieldInfo> TRepFieldsEditorFm::Addable() const {
    QList<TRepFieldInfo> out;
    for (const TRepFieldInfo& a : available_) {
        bool present = false;
        for (const TRepFieldInfo& f : Fields)
            present = present || f.Name.compare(a.Name, Qt::CaseInsensitive) == 0;
        if (!present)
            out << a;
    }
    return out;
}

// Duplicates are checked against Fields as it grows, so of two entries with the same name in the
// argument only the first is added.
void TRepFieldsEditorFm::AddFields(const QList<TRepFieldInfo>& fields) {
    for (const TRepFieldInfo& f : fields) {
        bool present = false;
        for (const TRepFieldInfo& g : Fields)
            present = present || g.Name.compare(f.Name, Qt::CaseInsensitive) == 0;
        if (!present)
            Fields << f;
    }
    showFields();
}

// Both the check and the stored name use the trimmed text: " Total " is stored as "Total", and is
// rejected if "total" already exists.
bool TRepFieldsEditorFm::AddNewField(const TRepFieldInfo& field) {
    if (field.Name.trimmed().isEmpty())
        return false;
    for (const TRepFieldInfo& g : Fields)
        if (g.Name.compare(field.Name.trimmed(), Qt::CaseInsensitive) == 0)
            return false;
    TRepFieldInfo f = field;
    f.Name = f.Name.trimmed();
    Fields << f;
    showFields();
    return true;
}

// Out-of-range rows, -1 included, do nothing.
void TRepFieldsEditorFm::DeleteRow(int row) {
    if (row < 0 || row >= Fields.size())
        return;
    Fields.removeAt(row);
    showFields();
}

// Computed once before the dialog, so list row i matches addable.at(i) when the checks are read
// back. Every item starts checked, so OK without changes adds all addable fields.
void TRepFieldsEditorFm::chooseFieldsToAdd() {
    const QList<TRepFieldInfo> addable = Addable();
    QDialog dialog(this);
    dialog.setWindowTitle(QStringLiteral("Добавить поля"));
    auto* layout = new QVBoxLayout(&dialog);
    auto* list = new QListWidget;
    for (const TRepFieldInfo& f : addable) {
        auto* item = new QListWidgetItem(f.Name, list);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Checked);
    }
    layout->addWidget(list, 1);
    layout->addWidget(okCancel(&dialog));
    // A cancelled dialog adds nothing.
    if (dialog.exec() != QDialog::Accepted)
        return;
    QList<TRepFieldInfo> chosen;
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->checkState() == Qt::Checked)
            chosen << addable.at(i);
    AddFields(chosen);
}

void TRepFieldsEditorFm::askNewField() {
    QDialog dialog(this);
    dialog.setWindowTitle(QStringLiteral("Новое поле"));
    auto* form = new QFormLayout(&dialog);
    auto* name = new QLineEdit;
    auto* type = new QComboBox;
    type->addItems(dataset::FieldTypeNames());
    // The combo index serves as the type code: ftString selects the string entry, and currentIndex
    // becomes the field's DataType below.
    type->setCurrentIndex(dataset::ftString);
    auto* size = new QSpinBox;
    size->setRange(0, 65535);
    size->setValue(20);
    auto* lookup = new QCheckBox(QStringLiteral("Подстановка"));
    // Only the checkbox is disabled when lookups are not allowed. The lookup inputs stay editable,
    // and their text is stored whatever the checkbox says.
    lookup->setEnabled(lookupFields_);
    auto* keys = new QLineEdit;
    auto* dataSet = new QComboBox;
    dataSet->setEditable(true);
    dataSet->addItems(dataSets_);
    auto* lookupKeys = new QLineEdit;
    auto* result = new QLineEdit;
    form->addRow(QStringLiteral("Имя"), name);
    form->addRow(QStringLiteral("Тип"), type);
    form->addRow(QStringLiteral("Размер"), size);
    form->addRow(lookup);
    form->addRow(QStringLiteral("Ключевые поля"), keys);
    form->addRow(QStringLiteral("Набор данных"), dataSet);
    form->addRow(QStringLiteral("Ключи набора"), lookupKeys);
    form->addRow(QStringLiteral("Поле результата"), result);
    form->addRow(okCancel(&dialog));
    if (dialog.exec() != QDialog::Accepted)
        return;
    // Aggregate initialisation, so these values fill TRepFieldInfo's members in declaration order.
    // A false result for an empty or used name is dropped, and the dialog simply adds nothing.
    AddNewField({name->text(), type->currentIndex(), size->value(), lookup->isChecked(), keys->text(),
                 dataSet->currentText(), lookupKeys->text(), result->text()});
}

// ---------------------------------------------------------------------------
// The seam

bool TRepQtObjectEditors::EditStrings(const QString& caption, QString& text) {
    // The active window as parent keeps the dialog over the window that opened it; with no active
    // window the dialog has no parent.
    TRepStringsEditorFm dialog(caption, text, QApplication::activeWindow());
    if (dialog.exec() != QDialog::Accepted)
        return false;
    // text is overwritten only after OK; on cancel the caller's value is untouched.
    text = dialog.Text();
    return true;
}

bool TRepQtObjectEditors::EditSql(const QString& caption, QStringList& lines) {
    TRepSqlEditorFm dialog(caption, lines, QApplication::activeWindow());
    if (dialog.exec() != QDialog::Accepted)
        return false;
    // Lines() may return fewer or more lines than came in; the caller's list is replaced whole.
    lines = dialog.Lines();
    return true;
}

bool TRepQtObjectEditors::EditFields(const QString& caption, QList<TRepFieldInfo>& fields,
                                     const QList<TRepFieldInfo>& available, const QStringList& dataSets,
                                     bool readOnly, bool lookupFields) {
    TRepFieldsEditorFm dialog(caption, fields, available, dataSets, readOnly, QApplication::activeWindow(),
                              lookupFields);
    // Also false in read-only mode or when the edited list compares equal to the original, so true
    // means the list really differs.
    if (dialog.exec() != QDialog::Accepted || readOnly || dialog.Fields == fields)
        return false;
    fields = dialog.Fields;
    return true;
}

bool TRepQtObjectEditors::EditParams(const QString& caption, TRepReport* report, QList<TRepParamInfo>& params,
                                     const QStringList& typeNames) {
    // The params, field-link and variables dialogs follow the same pattern: the reference argument
    // is replaced only after OK.
    TRepParamsEditorFm dialog(caption, report, params, typeNames, QApplication::activeWindow());
    if (dialog.exec() != QDialog::Accepted)
        return false;
    params = dialog.Params();
    return true;
}

bool TRepQtObjectEditors::EditFieldsLink(const QString& caption, const QStringList& detailFields,
                                         const QStringList& masterFields, QList<TRepFieldLink>& links) {
    TRepFieldsLinkFm dialog(caption, detailFields, masterFields, links, QApplication::activeWindow());
    if (dialog.exec() != QDialog::Accepted)
        return false;
    links = dialog.Links();
    return true;
}

bool TRepQtObjectEditors::EditVariables(const QString& caption, QList<TRepVariableInfo>& variables,
                                        const QList<TRepTypeCode>& types) {
    TRepVariablesEditorFm dialog(caption, variables, types, QApplication::activeWindow());
    if (dialog.exec() != QDialog::Accepted)
        return false;
    variables = dialog.Variables();
    return true;
}

} // namespace tamsel::report
