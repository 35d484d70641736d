/*
 * Builds a modal expression builder from a tree of insertable items, a label describing the
 * current item and a line edit holding the expression. Items carry two hidden roles: the text to
 * insert, and a description in which '/' marks a line break. Double-clicking an item with insert
 * text puts that text at the cursor. Both the check button and OK run the expression parser, so OK
 * closes the dialog only once the expression parses. TRepMemoEditorFm opens the builder over a
 * plain text and wraps what it returns in square brackets.
 */
#include "platform/reportdesign/repexprbuilder.h"

#include "platform/report/repcommon.h"
#include "platform/report/repexpr.h"
#include "platform/report/repfunctions.h"
#include "platform/reportdesign/repdesignerui.h"
#include "platform/reportdesign/repdictionary.h"
#include "platform/widgets/dialogtexts.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace tamsel::report {

namespace {

constexpr int kInsertRole = Qt::UserRole + 1;
constexpr int kDescriptionRole = Qt::UserRole + 2;

// insert is what goes into the expression: built-ins taking arguments end with an open
// parenthesis, the rest are inserted whole. text is a signature and a sentence joined by '/'.
struct TBuiltIn {
    const char* name;
    const char* insert;
    const char* text;
};
const TBuiltIn kBuiltIns[] = {
    {"IIF", "IIF(", "IIF(<Условие>,<Да>,<Нет>)/Значение второго аргумента, когда условие истинно, иначе третьего."},
    {"SUM", "SUM(", "SUM(<Выражение>[,<Бэнд>])/Сумма выражения по строкам бэнда данных."},
    {"COUNT", "COUNT(", "COUNT([<Бэнд>])/Число строк бэнда данных."},
    {"PAGE#", "PAGE#", "PAGE#/Номер текущей страницы."},
    {"TOTALPAGES", "TOTALPAGES", "TOTALPAGES/Число страниц отчета."},
    {"LINE#", "LINE#", "LINE#/Номер строки в бэнде данных."},
};

// Group rows are created directly and get no insert text, which makes InsertItem ignore them.
QTreeWidgetItem* leaf(QTreeWidgetItem* parent, const QString& text, const QString& insert, const QString& description) {
    auto* item = new QTreeWidgetItem(parent, {text});
    item->setData(0, kInsertRole, insert);
    item->setData(0, kDescriptionRole, description);
    return item;
}

} // namespace

TRepExprBuilderFm::TRepExprBuilderFm(TRepReport& report, const QString& expression, QWidget* parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("ExprBuilderFm"));
    setWindowTitle(QStringLiteral("Построитель выражений"));
    auto* layout = new QVBoxLayout(this);
    Items = new QTreeWidget;
    Items->setObjectName(QStringLiteral("Items"));
    Items->setHeaderHidden(true);
    Description = new QLabel;
    Description->setWordWrap(true);
    Description->setMinimumHeight(40);
    Expression = new QLineEdit(expression);
    Expression->setObjectName(QStringLiteral("Expression"));
    auto* buttons = widgets::OkCancelButtons(this);
    auto* check = buttons->addButton(QStringLiteral("Проверить"), QDialogButtonBox::ActionRole);
    layout->addWidget(Items, 1);
    layout->addWidget(Description);
    layout->addWidget(new QLabel(QStringLiteral("Выражение:")));
    layout->addWidget(Expression);
    layout->addWidget(buttons);
    connect(check, &QPushButton::clicked, this, [this] {
        const QString problem = Check();
        if (problem.isEmpty())
            CurrentRepDesignerUi().ShowInfo(this, QStringLiteral("Выражение записано верно."));
        else
            CurrentRepDesignerUi().ShowError(this, problem);
    });
    connect(Items, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
        // Each '/' becomes a line break, so "PAGE#/Номер текущей страницы." shows the signature on
        // one line and the sentence below it.
        Description->setText(item ? item->data(0, kDescriptionRole).toString().replace(QLatin1Char('/'), QLatin1Char('\n'))
                                  : QString());
    });
    connect(Items, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) { InsertItem(item); });
    fill(report);
    resize(520, 480);
}

void TRepExprBuilderFm::fill(TRepReport& report) {
    auto* functions = new QTreeWidgetItem(Items, {QStringLiteral("Функции")});
    auto* engine = new QTreeWidgetItem(functions, {QStringLiteral("Отчет")});
    for (const TBuiltIn& b : kBuiltIns)
        leaf(engine, QString::fromUtf8(b.name), QString::fromUtf8(b.insert), QString::fromUtf8(b.text));
    QHash<QString, QTreeWidgetItem*> categories;
    for (const TRepFunctionDesc& d : ReportFunctionCatalogue()) {
        // A reference into the hash: a category row is created the first time its name appears and
        // reused afterwards. Categories therefore appear in order of first appearance in the
        // catalogue.
        QTreeWidgetItem*& category = categories[d.Category];
        if (!category)
            category = new QTreeWidgetItem(functions, {d.Category});
        leaf(category, d.Name, d.Name + QLatin1Char('('), d.Description);
    }
    auto* variables = new QTreeWidgetItem(Items, {QStringLiteral("Переменные")});
    for (int i = 0; i < report.Variables.Count(); ++i) {
        const TRepVariable& v = report.Variables.At(i);
        // Category lines are skipped, so variables are listed flat here, unlike in the dictionary.
        if (!TRepVariables::IsCategory(v.Name))
            leaf(variables, v.Name, v.Name, v.Value.toString());
    }
    auto* fields = new QTreeWidgetItem(Items, {QStringLiteral("Поля")});
    for (const QString& name : report.DataSetNames()) {
        auto* ds = new QTreeWidgetItem(fields, {name});
        for (const QString& field : RepDataSetFields(report, name))
            leaf(ds, field, RepFieldReference(name, field), QString());
    }
    // Only the functions branch starts expanded; variables and fields stay collapsed.
    functions->setExpanded(true);
}

QString TRepExprBuilderFm::Check() const {
    try {
        // The parse result is discarded; only whether parsing throws matters, and the exception's
        // text becomes the message.
        RepParseExpression(Expression->text());
    } catch (const std::exception& e) {
        return ErrorText(e);
    }
    return QString();
}

void TRepExprBuilderFm::InsertItem(const QTreeWidgetItem* item) {
    const QString text = item ? item->data(0, kInsertRole).toString() : QString();
    if (text.isEmpty())
        return;
    // QLineEdit::insert replaces any selection and leaves the cursor after the new text; focus
    // returns to the edit so typing can continue.
    Expression->insert(text);
    Expression->setFocus();
}

// Overrides OK so an expression that fails to parse keeps the dialog open with an error.
void TRepExprBuilderFm::accept() {
    const QString problem = Check();
    if (!problem.isEmpty()) {
        CurrentRepDesignerUi().ShowError(this, problem);
        return;
    }
    QDialog::accept();
}

TRepMemoEditorFm::TRepMemoEditorFm(TRepReport& report, const QString& text, QWidget* parent)
    : QDialog(parent), report_(report) {
    setObjectName(QStringLiteral("MemoEditorFm"));
    setWindowTitle(QStringLiteral("Текст"));
    auto* layout = new QVBoxLayout(this);
    Text = new QPlainTextEdit(text);
    Text->setObjectName(QStringLiteral("Text"));
    auto* buttons = widgets::OkCancelButtons(this);
    auto* expression = buttons->addButton(QStringLiteral("Выражение..."), QDialogButtonBox::ActionRole);
    layout->addWidget(Text, 1);
    layout->addWidget(buttons);
    connect(expression, &QPushButton::clicked, this, [this] { InsertExpression(); });
    resize(460, 260);
}

void TRepMemoEditorFm::InsertExpression() {
    TRepExprBuilderFm builder(report_, PresetExpression, this);
    // A cancelled builder, or one whose expression is blank after trimming, inserts nothing; the
    // untrimmed text is what gets wrapped. The builder is a stack object, so its editor is read
    // before it goes out of scope.
    if (builder.exec() == QDialog::Accepted && !builder.Expression->text().trimmed().isEmpty())
        Text->insertPlainText(QLatin1Char('[') + builder.Expression->text() + QLatin1Char(']'));
}

} // namespace tamsel::report
