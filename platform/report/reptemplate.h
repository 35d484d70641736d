// The report template: pages of bands holding visible objects, the
// dictionary variables, and the non-visual objects of the dialog page.
//
// A page has its paper (width and height given upright, in units), its
// orientation and four margins. Its bands are laid out in the order of
// their Top (ties keep the order of the template), and that order says
// which bands belong together: group headers and a master header come
// before their master data band; detail headers, detail data bands, detail
// footers, group footers (innermost group first) and the master footer come
// after it. Objects on a band are placed relative to the band's left and top.
//
// TRepReport is also what runs: Prepare() turns the template into pages of
// absolutely placed objects (repengine.cpp); Calc() evaluates an expression
// with the report's variables, objects and datasets. Everything runs on the
// user-interface thread.
#pragma once

#include "platform/report/repnonvisual.h"
#include "platform/report/repprepared.h"
#include "platform/report/repvariables.h"
#include "platform/report/repviews.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

namespace tamsel::report {

class TRepDataSet;
class TRepEvaluator;

enum class TRepBandType {
    ReportTitle,
    ReportSummary,
    PageHeader,
    PageFooter,
    MasterHeader,
    MasterData,
    MasterFooter,
    DetailHeader,
    DetailData,
    DetailFooter,
    GroupHeader,
    GroupFooter,
};

// "report-title", "report-summary", "page-header", "page-footer",
// "master-header", "master-data", "master-footer", "detail-header",
// "detail-data", "detail-footer", "group-header", "group-footer".
QString BandTypeName(TRepBandType type);
bool BandTypeFromName(const QString& name, TRepBandType& type);
// The name a user reads ("Заголовок отчета", "Данные 1 уровня", ...).
QString BandTypeCaption(TRepBandType type);
// Master, detail and group headers.
bool IsHeaderBand(TRepBandType type);

class TRepBand {
public:
    QString Name;
    TRepBandType Type = TRepBandType::MasterData;
    double Top = 0;
    double Height = 0;
    // Data bands: the dataset walked (repdataset.h); a master data band
    // without one prints once.
    QString DataSet;
    // Group headers: the expression whose change of value starts a group.
    QString Condition;
    // Headers (IsHeaderBand): drawn again at the top of each new page while
    // the rows they head go on there.
    bool RepeatHeader = false;
    // Headers: never left alone at the foot of a page; a header that the
    // first row after it does not follow on the page moves on with that row.
    bool KeepWithData = true;
    std::vector<std::unique_ptr<TRepView>> Objects;

    TRepView* FindObject(const QString& name) const;
};

class TRepPage {
public:
    TRepPage();

    QString Name;
    QString Paper = QStringLiteral("A4"); // a size name, or "Custom"
    double PaperWidth;  // upright
    double PaperHeight; // upright
    TRepOrientation Orientation = TRepOrientation::Portrait;
    double LeftMargin, TopMargin, RightMargin, BottomMargin;
    std::vector<std::unique_ptr<TRepBand>> Bands;

    // The page as laid out (landscape swaps the paper's sides).
    double Width() const { return Orientation == TRepOrientation::Landscape ? PaperHeight : PaperWidth; }
    double Height() const { return Orientation == TRepOrientation::Landscape ? PaperWidth : PaperHeight; }
    // Bands in layout order.
    std::vector<TRepBand*> OrderedBands() const;
};

// Where the preparation stands, for objects that evaluate expressions of
// their own while a report runs (a query's parameters, say).
struct TRepRunInfo {
    const TRepBand* CurrentBand = nullptr;
    const TRepView* CurrentObject = nullptr;
    int CurrentPage = 0; // 1-based; 0 before the first page
};

class TRepReport {
public:
    TRepReport();
    ~TRepReport();
    TRepReport(const TRepReport&) = delete;
    TRepReport& operator=(const TRepReport&) = delete;

    QString Title;
    QString FileName;
    int Copies = 1; // the printout's default number of copies
    TRepVariables Variables;
    std::vector<std::unique_ptr<TRepPage>> Pages;

    // Drops every page, object and variable; keeps the events.
    void Clear();
    // No page holds a band.
    bool IsEmpty() const;

    // The template's own document (repxml.cpp). A failed load throws
    // ERepFormatError and leaves the report as it was.
    void LoadFromXml(const QByteArray& data);
    QByteArray SaveToXml() const;
    void LoadFromFile(const QString& fileName);
    // Written through base::TFileOutput; throws ERepError (with the file's
    // name and the system's reason) when the file cannot be written.
    void SaveToFile(const QString& fileName) const;

    // Non-visual objects of the dialog page.
    const std::vector<std::unique_ptr<TRepNonVisualObject>>& DialogObjects() const { return dialogObjects_; }
    TRepNonVisualObject* AddDialogObject(std::unique_ptr<TRepNonVisualObject> object);
    void RemoveDialogObject(TRepNonVisualObject* object);
    TRepNonVisualObject* FindDialogObject(const QString& name) const;
    // A band or page object by name; nullptr when none.
    TRepView* FindView(const QString& name) const;
    TRepBand* FindBand(const QString& name) const;
    // baseName + the lowest number 1..10000 that no object uses.
    QString NewObjectName(const QString& baseName) const;

    // A dataset by name: the dialog objects' first, then the program's
    // (repdataset.h); nullptr when none.
    TRepDataSet* FindDataSet(const QString& name) const;
    // The names of every dataset the report can see, as a band names them:
    // "DialogForm._" + the name of each dialog object that offers one, then
    // the program's ("owner.name"); sorted.
    QStringList DataSetNames() const;

    // Prepares the pages (two passes when an expression asks for
    // TOTALPAGES). Throws ERepError naming the object and the text of an
    // expression that fails. The prepared report takes the report's title,
    // copies and object events.
    std::unique_ptr<TRepPreparedReport> Prepare();

    // Evaluates an expression: inside a preparation with the current band,
    // row and page; otherwise with the variables, objects and datasets only.
    QVariant Calc(const QString& expression);
    const TRepRunInfo& RunInfo() const { return runInfo_; }
    // For objects that evaluate expressions of their own and must leave the
    // run state as they found it.
    void SetRunInfo(const TRepRunInfo& info) { runInfo_ = info; }
    bool Preparing() const { return evaluator_ != nullptr; }

    // True while the designer works on the report.
    bool Designing = false;
    // The designer's notice that the report changed.
    std::function<void()> OnModified;
    void Modified() {
        if (OnModified)
            OnModified();
    }

    // Object events handed to the prepared reports.
    TRepObjectClickEvent OnObjectClick;
    TRepMouseOverEvent OnMouseOverObject;

private:
    friend class TRepPreparer;
    friend class TRepXmlReader;
    void TakeContents(TRepReport& other);

    std::vector<std::unique_ptr<TRepNonVisualObject>> dialogObjects_;
    TRepEvaluator* evaluator_ = nullptr;
    TRepRunInfo runInfo_;
};

} // namespace tamsel::report
