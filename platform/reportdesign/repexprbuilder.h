// The expression builder: the functions of the report function catalogue by
// category (with the engine's own IIF, SUM, COUNT, PAGE#, TOTALPAGES and
// LINE#), the report's variables and the fields of its datasets; choosing
// one puts it into the expression at the cursor, "Проверить" parses the
// expression and says what is wrong with it.
//
// TRepMemoEditorFm is the text editor of a memo: plain text with
// [expression] parts, the builder one button away.
#pragma once

#include "platform/report/reptemplate.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QTreeWidget;
class QTreeWidgetItem;

namespace tamsel::report {

class TRepExprBuilderFm : public QDialog {
    Q_OBJECT
public:
    TRepExprBuilderFm(TRepReport& report, const QString& expression, QWidget* parent = nullptr);

    QTreeWidget* Items;
    QLabel* Description;
    QLineEdit* Expression;

    // "" when the expression parses, else what is wrong.
    QString Check() const;
    // Puts an item's text into the expression at the cursor.
    void InsertItem(const QTreeWidgetItem* item);

    void accept() override;

private:
    void fill(TRepReport& report);
};

class TRepMemoEditorFm : public QDialog {
    Q_OBJECT
public:
    TRepMemoEditorFm(TRepReport& report, const QString& text, QWidget* parent = nullptr);

    QPlainTextEdit* Text;
    // Opens the builder and puts "[expression]" at the cursor.
    void InsertExpression();
    // What the builder opens with; empty for a fresh expression.
    QString PresetExpression;

private:
    TRepReport& report_;
};

} // namespace tamsel::report
