// TFindScriptFm: "Поиск скриптов" finds stored scripts (MX_SCR, folders
// left out) by a prefix of the name, a prefix of the description and a text
// the script contains, lists the hits, and opens a hit in the script editor.
//
// The prefixes go into the statement as bound parameters, their "%" and "_"
// escaped, so they match literally; the name prefix is compared with the
// upper-cased NAMEUP, the description as typed. The contained text is
// looked for in every row's text, with or without regard to case. The search
// processes window messages before each row, so the stop action (Ctrl+F,
// like the search itself) and every other window work meanwhile; the hits
// found so far stay listed when it stops or fails.
//
// One window exists ("FindScriptFm"); closing it hides it with its results.
#pragma once

#include "workbench/modalfm.h"

#include <memory>

class QAction;
class QCheckBox;
class QLabel;
class QLineEdit;
class QToolBar;

namespace tamsel::dataset {
class TDataSet;
}
namespace tamsel::widgets {
class TDataSetGrid;
}

namespace tamsel::workbench {

class TGridHelper;

class TFindScriptFm : public TModalFm {
    Q_OBJECT
public:
    explicit TFindScriptFm(QWidget* parent = nullptr);
    ~TFindScriptFm() override;

    QLineEdit* Edit1; // name prefix
    QLineEdit* Edit2; // description prefix
    QLineEdit* Edit3; // contained text
    QCheckBox* cbSearchCaseSensitive;
    widgets::TDataSetGrid* DBGrid1;
    QLabel* Panel1; // type-ahead text
    QLabel* Panel2; // "Идет поиск..."
    QToolBar* ToolBar1;
    QAction *FindA, *StopFindA, *ShowScriptA, *CloseA, *LocateA;
    TGridHelper* GridHelper;

    dataset::TDataSet& Result() const { return *result_; }
    bool Searching() const { return searching_; }

    void FindAExecute();
    void StopFindAExecute() { stop_ = true; }
    void ShowScriptAExecute();
    void UpdateActions();

    // Whether text occurs in script; without case both are upper-cased first.
    static bool TextOccurs(const QString& text, const QString& script, bool caseSensitive);
    // A typed prefix as a LIKE pattern with "!" as the escape character.
    static QString LikePrefix(const QString& typed);

private:
    void RebuildResult();
    void ShowRecordStatus();

    std::unique_ptr<dataset::TDataSet> result_;
    bool searching_ = false;
    bool stop_ = false;
};

// Shows the single script-search window, creating it the first time.
TFindScriptFm* ShowFindScriptWindow();

} // namespace tamsel::workbench
