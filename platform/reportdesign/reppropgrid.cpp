/*
 * Shows a list of TRepDesignProp as a two-column grid: one row per property, with an editor widget
 * chosen by its kind. Edits are routed back through each property's Get, Set and Edit callbacks.
 * SetProps replaces the list and rebuilds all rows. SetValue and Edit find a row by name,
 * case-insensitively, and run the callback; failures are reported through the Error signal, and a
 * successful SetValue also emits PropertyChanged. Editor widgets apply changes through a
 * zero-delay timer because a setter may rebuild the grid.
 */
#include "platform/reportdesign/reppropgrid.h"

#include "platform/report/repcommon.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <QToolButton>

namespace tamsel::report {

using TKind = TRepDesignProp::TKind;

TRepPropGrid::TRepPropGrid(QWidget* parent) : QTableWidget(parent) {
    setObjectName(QStringLiteral("Inspector"));
    setColumnCount(2);
    setHorizontalHeaderLabels({QStringLiteral("Свойство"), QStringLiteral("Значение")});
    verticalHeader()->hide();
    horizontalHeader()->setStretchLastSection(true);
    // No selection and no item editing: all interaction goes through the cell widgets.
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    verticalHeader()->setDefaultSectionSize(22);
}

// Linear search; if two names differ only in case, the first one wins.
int TRepPropGrid::rowOf(const QString& name) const {
    for (int i = 0; i < props_.size(); ++i)
        if (props_.at(i).Name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QString TRepPropGrid::Value(const QString& name) const {
    const int row = rowOf(name);
    // Unknown names and properties without a getter both give an empty string.
    return row >= 0 && props_.at(row).Get ? props_.at(row).Get() : QString();
}

bool TRepPropGrid::SetValue(const QString& name, const QString& value) {
    const int row = rowOf(name);
    if (row < 0 || !props_.at(row).Set)
        return false;
    const TRepDesignProp prop = props_.at(row); // setters may rebuild the list
    try {
        // An unchanged value returns true without calling Set or emitting PropertyChanged, so
        // committing the same text again causes no rebuild.
        if (prop.Get && prop.Get() == value)
            return true;
        prop.Set(value);
    } catch (const std::exception& e) {
        emit Error(QStringLiteral("%1: %2").arg(prop.Name, ErrorText(e)));
        SetProps(props_); // the old value again
        return false;
    }
    emit PropertyChanged(prop.Name);
    return true;
}

// Runs the property's own editor callback; on success it emits no PropertyChanged.
bool TRepPropGrid::Edit(const QString& name) {
    const int row = rowOf(name);
    if (row < 0 || !props_.at(row).Edit)
        return false;
    const TRepDesignProp prop = props_.at(row);
    try {
        prop.Edit();
    } catch (const std::exception& e) {
        emit Error(QStringLiteral("%1: %2").arg(prop.Name, ErrorText(e)));
        return false;
    }
    return true;
}

void TRepPropGrid::SetProps(const QList<TRepDesignProp>& props) {
    props_ = props;
    clearContents();
    setRowCount(int(props_.size()));
    for (int row = 0; row < props_.size(); ++row) {
        const TRepDesignProp& p = props_.at(row);
        setItem(row, 0, new QTableWidgetItem(p.Name));
        // The getter runs once here, so shown values are a snapshot until the next SetProps.
        const QString value = p.Get ? p.Get() : QString();
        const QString name = p.Name;
        // Values are applied after the signal that reports the edit has
        // returned, since applying one rebuilds these controls.
        auto apply = [this, name](const QString& text) {
            QTimer::singleShot(0, this, [this, name, text] { SetValue(name, text); });
        };
        QWidget* editor = nullptr;
        switch (p.Kind) {
        case TKind::Text:
        case TKind::Number: {
            auto* edit = new QLineEdit(value);
            edit->setFrame(false);
            connect(edit, &QLineEdit::editingFinished, this, [edit, apply] {
                // editingFinished also fires when focus leaves without an edit; isModified filters
                // those out.
                if (edit->isModified())
                    apply(edit->text());
            });
            editor = edit;
            break;
        }
        case TKind::Boolean:
        case TKind::Choice:
        case TKind::EditableChoice: {
            auto* combo = new QComboBox;
            combo->setEditable(p.Kind == TKind::EditableChoice);
            combo->addItems(p.Choices);
            // A current value missing from Choices is appended, so a non-editable combo can show
            // it instead of staying on the first choice.
            if (combo->findText(value) < 0)
                combo->addItem(value);
            combo->setCurrentText(value);
            // textActivated fires only on a user choice, not on setCurrentText above, so building
            // the row applies nothing.
            connect(combo, &QComboBox::textActivated, this, [apply](const QString& t) { apply(t); });
            editor = combo;
            break;
        }
        case TKind::Editor: {
            auto* box = new QWidget;
            auto* layout = new QHBoxLayout(box);
            layout->setContentsMargins(2, 0, 0, 0);
            QString shown = value;
            // A multiline value is shown on one line, with ¶ marking each break.
            shown.replace(QLatin1Char('\n'), QStringLiteral(" ¶ "));
            auto* label = new QLabel(shown);
            label->setTextFormat(Qt::PlainText);
            auto* button = new QToolButton;
            button->setText(QStringLiteral("..."));
            button->setObjectName(QStringLiteral("edit_") + name);
            connect(button, &QToolButton::clicked, this,
                    [this, name] { QTimer::singleShot(0, this, [this, name] { Edit(name); }); });
            layout->addWidget(label, 1);
            layout->addWidget(button);
            editor = box;
            break;
        }
        case TKind::ReadOnly: {
            auto* label = new QLabel(value);
            label->setTextFormat(Qt::PlainText);
            label->setEnabled(false);
            editor = label;
            break;
        }
        }
        // Names such as prop_Width and edit_Width let each row's widgets be found by property
        // name.
        editor->setObjectName(QStringLiteral("prop_") + name);
        setCellWidget(row, 1, editor);
    }
    // The name column is fitted after all rows exist, so it matches the longest name.
    resizeColumnToContents(0);
}

} // namespace tamsel::report
