// The report preview window: one per preview, numbered, owning the pages
// it shows. Its tool bar and context menu offer the actions below; closing
// frees the window unless the user put it into the window list, where it
// is only hidden until the list or the logout frees it.
#pragma once

#include "platform/widgets/reppreview.h"

#include <QDialog>

class QAction;
class QMenu;
class QToolBar;

namespace tamsel::reports {

class TRepPreviewFm : public QDialog {
    Q_OBJECT
    Q_PROPERTY(int WindowNumber MEMBER WindowNumber)
    Q_PROPERTY(bool isInWindowList MEMBER isInWindowList)
public:
    explicit TRepPreviewFm(QWidget* parent = nullptr);
    ~TRepPreviewFm() override;

    report::TRepPreview* frPreview1;
    QToolBar* ToolBar1;
    QMenu* PopupMenu1;

    int WindowNumber = 0;
    bool isInWindowList = false;

    QAction *ViewPageAllA, *ViewTwoPageAllA, *Zoom100A, *ViewAllWidthA, *ZoomPlusA, *ZoomMinusA, *PageFirstA,
        *PagePriorA, *PageNextA, *PageLastA, *FindA, *PrinterSetUpA, *PrintA, *SaveToWindowListA, *SaveToFileA,
        *LoadFromFileA, *ExitA;

    // The open dialog's filters.
    static QStringList OpenFilters();

    void ExitAExecute();
    void LoadFromFileAExecute();
    void SaveToFileAExecute();
    void PrinterSetUpAExecute();
    void PrintAExecute();
    void SaveToWindowListAExecute();
    void SaveToWindowListAUpdate();

    void done(int result) override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void freeUnlessListed();
    bool freed_ = false;
};

} // namespace tamsel::reports
