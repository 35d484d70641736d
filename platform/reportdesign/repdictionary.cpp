/*
 * Builds a tree of the report's variables and dataset fields and keeps, in a hidden item role, the
 * expression each leaf stands for. A double-click or Enter on a leaf turns into an InsertRequested
 * signal carrying that expression in square brackets. Refresh rebuilds the whole tree from the
 * report; the constructor calls it once, and it must run again after variables or datasets change.
 * Group rows carry no expression, which is how both triggers tell them from leaves.
 */
#include "platform/reportdesign/repdictionary.h"

#include "platform/report/repdataset.h"

#include <QKeyEvent>

namespace tamsel::report {

namespace {
// Leaves keep their expression here, apart from the shown text, so a field's displayed name and
// its quoted reference can differ.
constexpr int kExpressionRole = Qt::UserRole + 1;
}

QStringList RepDataSetFields(TRepReport& report, const QString& dataSet) {
    // Any std::exception from finding the dataset or reading its field names is swallowed, so one
    // failing dataset leaves its node empty instead of aborting Refresh.
    try {
        if (TRepDataSet* ds = report.FindDataSet(dataSet))
            return ds->FieldNames();
    } catch (const std::exception&) {
    }
    return {};
}

QString RepFieldReference(const QString& dataSet, const QString& field) {
    QString f = field;
    // Doubling embedded quotes keeps the name one quoted token: field a"b of dataset T becomes
    // T."a""b".
    f.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return dataSet + QStringLiteral(".\"") + f + QLatin1Char('"');
}

TRepDictionary::TRepDictionary(TRepReport& report, QWidget* parent) : QTreeWidget(parent), report_(report) {
    setObjectName(QStringLiteral("Dictionary"));
    setHeaderLabel(QStringLiteral("Словарь"));
    connect(this, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) {
        const QString e = ExpressionOf(item);
        if (!e.isEmpty())
            emit InsertRequested(QLatin1Char('[') + e + QLatin1Char(']'));
    });
    Refresh();
}

QString TRepDictionary::ExpressionOf(const QTreeWidgetItem* item) {
    return item ? item->data(0, kExpressionRole).toString() : QString();
}

void TRepDictionary::keyPressEvent(QKeyEvent* event) {
    // Only Enter on a leaf is consumed; on a group row, or for any other key, the tree's default
    // handling runs, so arrows and expand/collapse keep working.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && currentItem()) {
        const QString e = ExpressionOf(currentItem());
        if (!e.isEmpty()) {
            emit InsertRequested(QLatin1Char('[') + e + QLatin1Char(']'));
            return;
        }
    }
    QTreeWidget::keyPressEvent(event);
}

void TRepDictionary::Refresh() {
    clear();
    auto* variables = new QTreeWidgetItem(this, {QStringLiteral("Переменные")});
    QTreeWidgetItem* group = nullptr;
    for (int i = 0; i < report_.Variables.Count(); ++i) {
        const TRepVariable& v = report_.Variables.At(i);
        // A category line only opens a new group; each later variable goes under it until the next
        // category line.
        if (TRepVariables::IsCategory(v.Name)) {
            group = new QTreeWidgetItem(variables, {v.Name.trimmed()});
            continue;
        }
        // The fallback group is created lazily, so a list that starts with a category line gets no
        // empty group.
        if (!group)
            group = new QTreeWidgetItem(variables, {QStringLiteral("(без категории)")});
        auto* item = new QTreeWidgetItem(group, {v.Name});
        item->setData(0, kExpressionRole, v.Name);
        item->setToolTip(0, v.Value.toString());
    }
    auto* dataSets = new QTreeWidgetItem(this, {QStringLiteral("Наборы данных")});
    for (const QString& name : report_.DataSetNames()) {
        auto* ds = new QTreeWidgetItem(dataSets, {name});
        for (const QString& field : RepDataSetFields(report_, name)) {
            auto* item = new QTreeWidgetItem(ds, {field});
            item->setData(0, kExpressionRole, RepFieldReference(name, field));
        }
    }
    expandAll();
}

} // namespace tamsel::report
