// The preparation of a report, shared by the files that carry it out:
// repengine.cpp walks the bands over the datasets and keeps the totals,
// repbandplace.cpp puts each printed band on the pages (page breaks,
// stretched bands, bands continued on the next page, repeated headers,
// headers kept with their rows). Internal to the engine.
#pragma once

#include "platform/report/repeval.h"
#include "platform/report/reprender.h"
#include "platform/report/reptemplate.h"

#include <QHash>
#include <limits>
#include <memory>
#include <unordered_map>
#include <vector>

namespace tamsel::report {

class TRepPreparer : public TRepRunContext {
public:
    explicit TRepPreparer(TRepReport& report);
    ~TRepPreparer() override;
    std::unique_ptr<TRepPreparedReport> Run();

    int PageNumber() const override { return pageNo_; }
    int TotalPages() override {
        totalUsed_ = true;
        return totalPages_;
    }
    int LineNumber() const override { return frames_.empty() ? 0 : frames_.back().line; }
    bool CurrentField(const QString& name, QVariant& value) override;
    QVariant DataSetField(TRepDataSet* dataSet, const QString& field) override;
    QVariant Aggregate(const TRepExprNode* call) override;

private:
    using Snapshot = QHash<QString, QVariant>;
    using Views = std::vector<std::unique_ptr<TRepView>>;
    struct Total {
        const TRepExprNode* call = nullptr;
        TRepExprPtr argument; // SUM's expression; null for COUNT
        const TRepBand* dataBand = nullptr;
        QString owner;        // the object whose text holds the call
        bool allIntegers = true;
        qint64 intSum = 0;
        double sum = 0;
        qint64 count = 0;
        void reset() {
            allIntegers = true;
            intSum = count = 0;
            sum = 0;
        }
    };
    struct CompiledView {
        const TRepView* view = nullptr;
        TRepTextTemplate text; // memos
        TRepExprPtr check;     // check boxes
    };
    struct CompiledBand {
        std::vector<CompiledView> views;
        std::vector<Total*> resets;
        TRepExprPtr condition;
        bool stretch = false; // it holds a stretched memo
    };
    struct DetailUnit {
        TRepBand* header = nullptr;
        TRepBand* data = nullptr;
        TRepBand* footer = nullptr;
    };
    struct MasterUnit {
        TRepBand* header = nullptr;
        std::vector<TRepBand*> groups;
        TRepBand* data = nullptr;
        std::vector<DetailUnit> details;
        std::vector<TRepBand*> groupFooters;
        TRepBand* footer = nullptr;
    };
    struct Layout {
        TRepPage* page = nullptr;
        TRepBand *title = nullptr, *summary = nullptr, *pageHeader = nullptr, *pageFooter = nullptr;
        std::vector<MasterUnit> masters;
    };
    struct Frame {
        const TRepBand* band;
        TRepDataSet* dataSet;
        int line;
    };
    // A row's share of a total, kept until its data band is on a page.
    struct Contribution {
        Total* total;
        QVariant value;
    };
    // A stretched memo of a band being placed.
    struct StretchedMemo {
        size_t index = 0;      // among the band's copies
        TRepTextLayout layout; // its printed text in lines
        QString tail;          // the unprinted lines, carried by every part
        double top = 0;        // relative to the band
        double height = 0;     // as designed
        int next = 0;          // the first line not placed yet
    };

    // The walk (repengine.cpp).
    void buildLayouts();
    void compileBand(TRepBand* band, const Layout& layout, const MasterUnit* unit, const DetailUnit* detail);
    TRepDataSet* dataSetOf(const TRepBand* band);
    void processMaster(const MasterUnit& unit);
    void processDetail(const DetailUnit& detail);
    void accumulate(const TRepBand* dataBand);
    void addToTotal(Total& t, const QVariant& v);
    Snapshot snapshot(TRepDataSet* ds) const;
    void pass();

    // Placing bands on pages (repbandplace.cpp).
    // Starts a page with its top: the page header and the repeated headers
    // (on a layout's first page with a title, printTitle places the title
    // and the page header).
    void newPage();
    void endPage();
    // The report title, first on its layout's first page, and that page's
    // header.
    void printTitle();
    // Closes the page and starts the next one before band: headers left
    // alone at the foot of the page go along; late: the data band whose row
    // was counted already is the one that moves, so its share of the page
    // totals moves with it.
    void breakPage(const TRepBand* band, bool late);
    // Starts a new page when the band does not fit above the page footer.
    void ensureRoom(const TRepBand* band);
    void printBand(const TRepBand* band, bool pageFooter = false);
    // What follows a printed band: the headers kept with their rows, the
    // row counted on its page, the totals the band starts again.
    void settle(const TRepBand* band, bool asItFalls);
    // The band's objects for the current row, relative to the band.
    Views evaluateBand(const TRepBand* band, const CompiledBand& cb);
    // Appends views to the page, the band's top at top.
    void place(Views& views, double top);
    // A band of the body (every band but the page header and footer and
    // the repeated headers), grown to its texts by growBand: placed below
    // the one before; one holding stretched memos moved to the next page or
    // continued there.
    void placeBody(const TRepBand* band, Views& views, std::vector<StretchedMemo>& memos, double height);
    // Grows the stretched memos to their texts, the band to at most most
    // (never below its own height); the band's new height.
    double growBand(const TRepBand* band, Views& views, std::vector<StretchedMemo>& memos,
                    double most = std::numeric_limits<double>::infinity());
    // A band of the top of the page, at y_: grown no lower than halfway down
    // the page's body. Its height.
    double growTopOfPage(const TRepBand* band, Views& views);
    void splitBand(const TRepBand* band, Views& views, std::vector<StretchedMemo>& memos);
    // What the page's body holds below the page header on a new page.
    double freshBodyHeight() const;
    // Headers in scope, for repeating them on new pages.
    void enterHeader(const TRepBand* header);
    void leaveHeader(const TRepBand* header);

    TRepReport& report_;
    TRepEvaluator eval_;
    std::vector<Layout> layouts_;
    std::unordered_map<const TRepBand*, CompiledBand> compiled_;
    std::vector<std::unique_ptr<Total>> totals_;
    std::unordered_map<const TRepExprNode*, Total*> totalOfCall_;
    std::unordered_map<const TRepBand*, std::vector<Total*>> totalsOfDataBand_;

    std::unique_ptr<TRepPreparedReport> out_;
    const Layout* layout_ = nullptr;
    TRepPreparedPage* page_ = nullptr;
    double y_ = 0, limit_ = 0, bodyTop_ = 0;
    bool firstPageOfLayout_ = false;
    int pageNo_ = 0;
    int totalPages_ = 0;
    bool totalUsed_ = false;
    std::vector<Frame> frames_;
    std::unordered_map<TRepDataSet*, const Snapshot*> snapshots_;

    // The data band whose row accumulate() counted and that is not placed yet.
    const TRepBand* pendingBand_ = nullptr;
    std::vector<Contribution> pending_;
    // The headers in scope, outermost first.
    std::vector<const TRepBand*> activeHeaders_;
    // Headers kept with their rows that end the page so far: where the first
    // one starts (its first object and its top); empty after any other band.
    struct Trailing {
        size_t firstObject = 0;
        double top = 0;
        std::vector<const TRepBand*> bands;
    } trailing_;
    // Headers being moved to the new page, which its repeated headers skip.
    std::vector<const TRepBand*> moving_;
    bool repeating_ = false; // printing the repeated headers of a new page
    // Where the views placed last begin: their first object and their top.
    size_t lastPlacedObject_ = 0;
    double lastPlacedTop_ = 0;
};

} // namespace tamsel::report
