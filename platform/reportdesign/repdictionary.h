// The designer's dictionary: the report's variables grouped by category
// (a variable before the first category line sits under "(без категории)")
// and the datasets the report can see with their fields. A double-click or
// Enter on a variable or a field asks to insert it ("[name]" or
// "[dataset."field"]") into the text being edited.
#pragma once

#include "platform/report/reptemplate.h"

#include <QTreeWidget>

namespace tamsel::report {

class TRepDictionary : public QTreeWidget {
    Q_OBJECT
public:
    explicit TRepDictionary(TRepReport& report, QWidget* parent = nullptr);
    void Refresh();

    // The expression an item stands for ("" for group items).
    static QString ExpressionOf(const QTreeWidgetItem* item);

signals:
    void InsertRequested(const QString& text);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    TRepReport& report_;
};

// The fields of a dataset the report can see; empty when it cannot say
// (a dataset whose SQL object is gone, say).
QStringList RepDataSetFields(TRepReport& report, const QString& dataSet);

// How an expression names a field of a dataset: dataset."field".
QString RepFieldReference(const QString& dataSet, const QString& field);

} // namespace tamsel::report
