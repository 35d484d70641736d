// The report preview control: shows the pages of a prepared report,
// stacked from top to bottom, at a zoom given in percent (100 = actual
// size) or fitted to the window (whole page, two pages side by side, page
// width). It pages, finds text, prints (with the print dialog), saves the
// prepared report or exports it through any registered export filter, and
// loads a saved prepared report.
//
// A click on an object and the mouse over an object are handed to the
// prepared report's events with the object itself, so that the handler can
// read its text and change it; Repaint() shows such a change.
//
// The dialogs go through TRepPreviewUi, so tests answer them themselves.
#pragma once

#include "platform/report/repprepared.h"

#include <QAbstractScrollArea>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class QPrinter;

namespace tamsel::report {

// What the control asks the user.
class TRepPreviewUi {
public:
    virtual ~TRepPreviewUi() = default;
    // The text to find; false when cancelled.
    virtual bool AskFindText(QWidget* parent, QString& text, bool& caseSensitive) = 0;
    // A file to save to and the index of the chosen filter; false when cancelled.
    virtual bool ChooseSaveFile(QWidget* parent, const QStringList& filters, QString& fileName, int& filter) = 0;
    // A file to open; false when cancelled.
    virtual bool ChooseOpenFile(QWidget* parent, const QStringList& filters, QString& fileName) = 0;
    // The print dialog over printer; false when cancelled.
    virtual bool RunPrintDialog(QWidget* parent, QPrinter& printer, int pageCount) = 0;
    virtual void ShowError(QWidget* parent, const QString& text) = 0;
    // Text not found.
    virtual void ShowInfo(QWidget* parent, const QString& text) = 0;
};

// The dialogs of Qt.
class TRepQtPreviewUi : public TRepPreviewUi {
public:
    bool AskFindText(QWidget* parent, QString& text, bool& caseSensitive) override;
    bool ChooseSaveFile(QWidget* parent, const QStringList& filters, QString& fileName, int& filter) override;
    bool ChooseOpenFile(QWidget* parent, const QStringList& filters, QString& fileName) override;
    bool RunPrintDialog(QWidget* parent, QPrinter& printer, int pageCount) override;
    void ShowError(QWidget* parent, const QString& text) override;
    void ShowInfo(QWidget* parent, const QString& text) override;
};

TRepPreviewUi& CurrentRepPreviewUi();
// Installs ui (not owned) and returns the previous one; nullptr restores Qt's.
TRepPreviewUi* SetRepPreviewUi(TRepPreviewUi* ui);

class TRepPreview : public QAbstractScrollArea {
    Q_OBJECT
public:
    enum class TZoomMode { Percent, WholePage, TwoPages, PageWidth };

    explicit TRepPreview(QWidget* parent = nullptr);
    ~TRepPreview() override;

    // Shows the report (shared with whoever else keeps it); null clears.
    void SetReport(std::shared_ptr<TRepPreparedReport> report);
    std::shared_ptr<TRepPreparedReport> Report() const { return report_; }

    double Zoom() const { return zoom_; }
    void SetZoom(double percent); // 5 .. 1000; switches to TZoomMode::Percent
    TZoomMode ZoomMode() const { return mode_; }
    void SetZoomMode(TZoomMode mode);

    int PageCount() const;
    // 1-based; 0 without pages. The page at the top of the window.
    int CurrentPage() const;
    void GotoPage(int page);
    void First() { GotoPage(1); }
    void Prior() { GotoPage(CurrentPage() - 1); }
    void Next() { GotoPage(CurrentPage() + 1); }
    void Last() { GotoPage(PageCount()); }

    // Asks for a text and finds it from the current page on.
    void Find();
    // Finds the last text again after the object found last; false when
    // there is none further on.
    bool FindNext();
    bool FindText(const QString& text, bool caseSensitive);
    // The object found last (nullptr when none) and its page (1-based).
    const TRepView* FoundObject() const { return found_; }
    int FoundPage() const { return foundPage_ + 1; }

    // The print dialog, then the chosen pages and copies on its printer.
    void Print();
    // Save dialog: the prepared report ("frp") or any export filter. The
    // extension typed with the name chooses the format (the dialog's type
    // only when the name has none); an extension that names no format is
    // refused with a message and nothing is written.
    void SaveToFile();
    // The save filter (index as in SaveFilters) whose extension is suffix
    // (without the dot, any case): preferred when it has that extension,
    // else the first that has it; -1 when none has it.
    static int SaveFilterOfExtension(const QString& suffix, int preferred = -1);
    // Saves to the file with the filter of that index among the save
    // filters (0 = prepared report); errors are shown; false on failure.
    bool SaveAs(const QString& fileName, int filter);
    // Loads a saved prepared report; a file that cannot be read shows the
    // error and keeps the pages shown now.
    bool LoadFromFile(const QString& fileName);

    // The save dialog's filters: the prepared report first, then every
    // registered export filter.
    static QStringList SaveFilters();

    // The object under a point of the viewport, and its page (0-based).
    TRepView* ObjectAt(const QPoint& viewportPoint, int* page = nullptr) const;
    // Where page (0-based) is drawn in the viewport.
    QRect PageRect(int page) const;

    void Repaint();

    // Called with the printer before the print dialog (to start it on the
    // program's printer, say).
    std::function<void(QPrinter&)> OnPreparePrinter;

signals:
    void PageChanged(int page);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    double scale() const; // device pixels per unit
    void relayout();
    QSizeF largestPage() const;

    std::shared_ptr<TRepPreparedReport> report_;
    double zoom_ = 100;
    TZoomMode mode_ = TZoomMode::Percent;
    QList<QRect> pageRects_; // in content coordinates
    QSize contentSize_;
    QString findText_;
    bool findCase_ = false;
    const TRepView* found_ = nullptr;
    int foundPage_ = -1;
    const TRepView* pressed_ = nullptr;
    int lastPage_ = 0;
};

} // namespace tamsel::report
