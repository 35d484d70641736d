// TViewTraceVariableFm: the variable watch window, "Просмотр значений
// переменных", and its entry dialog TViewTraceVariableEdFm.
//
// The window lists global variables of the host engine by name with their
// type and current value. The list is an in-memory dataset (NAMEVAR,
// TYPEVAR, VALVAR, ASDATETIME) that only the user changes; a refresh looks
// every name up again and rewrites the type and value texts. With
// "Обновлять автоматически" checked the window is the process-wide
// WatchRefreshHook, so the line hooks refresh it before the statements: at
// most once per interval while a script runs, at once when it pauses. It
// clears that hook when it goes.
//
// One window, named "ViewTraceVariableFm", opened by the tracer.
#pragma once

#include "script/engine/values.h"
#include "workbench/modalfm.h"
#include "workbench/runthrottle.h"

#include <QDialog>
#include <memory>

class QAction;
class QCheckBox;
class QLabel;
class QLineEdit;

namespace tamsel::dataset {
class TDataSet;
}
namespace tamsel::engine {
class TScriptEngine;
}
namespace tamsel::widgets {
class TDataSetGrid;
}

namespace tamsel::workbench {

class TGridHelper;

// The type identifier and value text the window shows for a script value
// (asDateTime: a DOUBLE as date and time). Values of kinds without a text
// (arrays, records, classes, references) show an empty text.
QString WatchTypeText(const engine::TScriptVariant* value, bool asDateTime);
QString WatchValueText(engine::TScriptEngine* engine, engine::TScriptVariant* value, bool asDateTime);

class TViewTraceVariableEdFm : public QDialog {
    Q_OBJECT
public:
    explicit TViewTraceVariableEdFm(QWidget* parent = nullptr);

    QLineEdit* NameVarEd;
    QCheckBox* CheckBox1; // "Отобразить как TDateTime"
    QAction *SaveA, *CancelA;
};

class TViewTraceVariableFm : public TModalFm {
    Q_OBJECT
public:
    explicit TViewTraceVariableFm(QWidget* parent = nullptr);
    ~TViewTraceVariableFm() override;

    // The window named "ViewTraceVariableFm", or nullptr.
    static TViewTraceVariableFm* Existing();

    dataset::TDataSet& List() const { return *list_; }
    TViewTraceVariableEdFm* EntryDialog() const { return entry_; }

    // Looks every listed name up in the host engine again.
    void RefreshAExecute();
    void AddAExecute();
    void UpdateAExecute();
    void DelAExecute();
    void UpdateActions();

    widgets::TDataSetGrid* DBGrid1;
    QCheckBox* CheckBox1; // "Обновлять автоматически"
    QLabel *Panel0, *Panel1;
    QAction *RefreshA, *AddA, *UpdateA, *DelA, *ExitA, *LocateA;
    TGridHelper* GridHelper;

private:
    void SetAutoRefresh(bool on);
    // Runs the entry dialog; true when saved.
    bool RunEntry(const QString& caption, const QString& name, bool asDateTime);
    void ShowRecordStatus();

    std::unique_ptr<dataset::TDataSet> list_;
    TViewTraceVariableEdFm* entry_;
    bool autoRefresh_ = false;
    TRunShowThrottle refreshThrottle_;
};

} // namespace tamsel::workbench
