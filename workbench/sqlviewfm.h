// TSQLViewFm: the SQL runner. An administrator types SQL, runs it on any
// registered connection, looks at the first rows of a query's result,
// starts, commits and rolls back transactions, keeps a short history of
// statements, and turns SQL into a string literal of the script language
// and back.
//
// Runners are numbered: the N-th one opened since the settings were read
// is "SQL Runner N", window "SQLViewFm_N", and keeps its placement and the
// height of its editor under that name. A query's result is shown as an
// in-memory copy of at most the row limit's rows (0 none, -1 all) on
// connection 0, freed when the next query opens or the runner goes.
//
// The connection is chosen by name; a name that is no longer registered is
// reported and nothing runs. Every database error is shown with its cause.
// While a statement runs, "Закрыть запрос", Esc and the stop keys stop it;
// the stop is said in the message window and the status bar.
#pragma once

#include "workbench/modalfm.h"

#include <QStringList>
#include <functional>

class QAction;
class QComboBox;
class QLabel;
class QSplitter;
class QToolBar;
class QsciScintilla;

namespace tamsel::widgets {
class TDataSetGrid;
class TPBNumEdit;
} // namespace tamsel::widgets

namespace tamsel::workbench {

class TGridHelper;

class TSQLViewFm : public TModalFm {
    Q_OBJECT
public:
    explicit TSQLViewFm(QWidget* parent = nullptr);
    ~TSQLViewFm() override;

    QComboBox* ConnectCb;
    widgets::TPBNumEdit* PBNumEdit1; // row limit
    QsciScintilla* SynEditor;
    QWidget* Panel3;
    QSplitter* Splitter1;
    widgets::TDataSetGrid* DBGrid1;
    QLabel* Panel1; // type-ahead text
    QToolBar* ToolBar1;
    QToolBar* ToolBar2;
    TGridHelper* GridHelper;

    QAction *OpenSQLA, *CloseSQLA, *ExecuteSQLA, *StartTransactionDBA, *CommitDBA, *RollbackDBA,
        *RefreshConnectionListA, *SaveToListA, *PrevSQLA, *NextSQLA, *ConvertToScriptA, *ConvertFromScriptA,
        *LocateA, *ExitA;

    static constexpr int MaxHistory = 20;
    const QStringList& History() const { return history_; }
    int HistoryPosition() const { return historyPos_; }
    int ResultHandle() const { return resultHandle_; }

    void RefreshConnectionListAExecute();
    // The registry handle of the selected connection; -1 when none is
    // selected or its name is no longer registered.
    int SelectedConnection() const;
    void ExecuteSQLAExecute();
    void OpenSQLAExecute();
    void CloseSQLAExecute();
    void SaveToListAExecute();
    void PrevSQLAExecute();
    void NextSQLAExecute();
    void ConvertToScriptAExecute();
    void ConvertFromScriptAExecute();
    void UpdateActions();

    // The editor's lines (a final line break ends the last line; it starts
    // no empty one) and back.
    static QStringList TextLines(const QString& text);
    static QString ToScriptString(const QStringList& lines);
    // False when a line does not look like part of a script literal.
    static bool LooksLikeScriptString(const QStringList& lines);
    static QStringList FromScriptString(const QStringList& lines);

protected:
    void showEvent(QShowEvent* event) override;

private:
    // The selected connection, or a box saying why there is none.
    int ConnectionForRun() const;
    void TransactionAction(void (*action)(int));
    // Runs a statement of the runner; false when the user stopped it (the
    // stop is then shown, not raised).
    bool RunStatement(const std::function<void()>& statement);
    // Stops the statement that runs; false when none does.
    bool StopStatement();
    void FreeResult();
    // True while resultHandle_ still holds the copy this runner made.
    bool ResultIsOurs() const;
    void ShowRecordStatus();

    bool placementRestored_ = false;
    QStringList history_;
    int historyPos_ = -1;
    int resultHandle_ = -1;
    const void* resultDataSet_ = nullptr; // the dataset of the handle, to notice a reused slot
};

// A new numbered runner, registered in the window list and not shown yet.
TSQLViewFm* NewSQLRunner();
// Opens a new numbered runner and registers and shows it.
TSQLViewFm* OpenSQLRunner();

} // namespace tamsel::workbench
