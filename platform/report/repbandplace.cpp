// Placing printed bands on the pages of a preparation.
//
// Design notes.
// - A band goes below the one before it when it fits above the page footer;
//   otherwise the page is closed (its page footer at its foot) and the band
//   starts the next page, below the page header and the repeated headers.
//   A band without stretched memos that is taller than an empty page is
//   printed anyway and clipped.
// - The report title is the first band of its layout's first page, placed
//   like every band of the body, and that page's header follows it; a title
//   that does not fit on the page with the header below it starts below the
//   header instead, as its continuations do on the pages after.
// - Stretched memos grow to hold their printed lines. The band grows by the
//   most any of them needs, and each of its stretched memos grows by that
//   much, so that a row of framed cells stays one row; other objects keep
//   their places and sizes.
// - A grown band of the body (title, summary, headers, data bands and
//   footers alike) that does not fit moves to the next page when it fits
//   there. A taller one is continued: the part that fits stays (its
//   stretched memos reaching down to the foot of the page), and the rest of
//   their lines goes on below the headers of the next page, as often as it
//   takes. A part always ends between two lines, so no line is cut; the
//   objects that do not stretch stay with the first part.
// - The page header, the page footer and the headers repeated at the top of
//   a page belong to that page and are never continued. The top of a page
//   (the page header and the repeated headers) grows no lower than halfway
//   down the page's body, so that every page keeps room for the body; the
//   page footer keeps its height, since its texts (page totals) are known
//   only once the page is full. A stretched memo there keeps its whole text,
//   which the text exports write, and shows the lines its height holds, the
//   last one ending with a mark where the rest is cut (reprender.h).
// - Headers in scope (a master header while its rows run, the headers of
//   the open groups, a detail header while its rows run) that are marked to
//   repeat are printed again at the top of each new page.
// - Headers kept with their data (the default) never end a page: when the
//   band after them starts a new page, they move to it too.
// - Page totals count a row on the page its data band starts on: a row
//   counted before its grown band moved to the next page is counted there.
#include "platform/report/reppreparer.h"

#include "base/memoryreserve.h"

#include <algorithm>
#include <utility>

namespace tamsel::report {

namespace {

constexpr double kPlaceEps = 1e-6;

bool keptHeader(const TRepBand* band) { return IsHeaderBand(band->Type) && band->KeepWithData; }

bool isStretchedMemo(const TRepView& v) {
    return v.Kind() == TRepViewKind::Memo && static_cast<const TRepMemoView&>(v).Stretch;
}

} // namespace

void TRepPreparer::newPage() {
    const TRepPage& p = *layout_->page;
    auto page = std::make_unique<TRepPreparedPage>();
    page->Width = p.Width();
    page->Height = p.Height();
    page->Orientation = p.Orientation;
    page->LeftMargin = p.LeftMargin;
    page->TopMargin = p.TopMargin;
    page->RightMargin = p.RightMargin;
    page->BottomMargin = p.BottomMargin;
    page_ = page.get();
    out_->Pages.push_back(std::move(page));
    ++pageNo_;
    report_.runInfo_.CurrentPage = pageNo_;
    y_ = p.TopMargin;
    bodyTop_ = y_;
    trailing_ = Trailing();
    limit_ = p.Height() - p.BottomMargin - (layout_->pageFooter ? layout_->pageFooter->Height : 0);
    // The top of the page is placed as it falls: the page header and the
    // repeated headers; on a layout's first page with a title, printTitle
    // places the title and the page header.
    const bool titleFirst = std::exchange(firstPageOfLayout_, false) && layout_->title;
    repeating_ = true;
    if (layout_->pageHeader && !titleFirst)
        printBand(layout_->pageHeader);
    for (const TRepBand* h : activeHeaders_)
        if (h->RepeatHeader && std::find(moving_.begin(), moving_.end(), h) == moving_.end())
            printBand(h);
    repeating_ = false;
    bodyTop_ = y_;
    trailing_ = Trailing();
}

void TRepPreparer::endPage() {
    if (layout_->pageFooter)
        printBand(layout_->pageFooter, true);
}

void TRepPreparer::printTitle() {
    const TRepBand* title = layout_->title;
    const CompiledBand& cb = compiled_[title];
    Views views = evaluateBand(title, cb);
    std::vector<StretchedMemo> memos;
    const double height = growBand(title, views, memos);
    // The page header is worked out after the title, as it comes on the
    // page. It follows the title when both fit on the page; a title that
    // goes on over pages starts below it, as on the pages after.
    Views header;
    double headerHeight = 0;
    if (const TRepBand* h = layout_->pageHeader) {
        header = evaluateBand(h, compiled_[h]);
        headerHeight = growTopOfPage(h, header);
    }
    const bool headerFirst = layout_->pageHeader && y_ + height + headerHeight > limit_ + kPlaceEps;
    if (headerFirst) {
        place(header, y_);
        y_ += headerHeight;
        bodyTop_ = y_;
    }
    placeBody(title, views, memos, height);
    settle(title, false);
    if (layout_->pageHeader && !headerFirst) {
        place(header, y_);
        y_ += headerHeight;
    }
}

double TRepPreparer::growTopOfPage(const TRepBand* band, Views& views) {
    const double top = layout_->page->TopMargin;
    std::vector<StretchedMemo> memos;
    return growBand(band, views, memos, top + (limit_ - top) / 2 - y_);
}

double TRepPreparer::freshBodyHeight() const {
    const TRepPage& p = *layout_->page;
    double top = p.TopMargin + (layout_->pageHeader ? layout_->pageHeader->Height : 0);
    for (const TRepBand* h : activeHeaders_)
        if (h->RepeatHeader)
            top += h->Height;
    return limit_ - top;
}

void TRepPreparer::breakPage(const TRepBand* band, bool late) {
    // Headers that would end the page go to the next one with the band.
    Views moved;
    double movedHeight = 0;
    std::vector<const TRepBand*> movedBands;
    if (!trailing_.bands.empty() && trailing_.top > bodyTop_ + kPlaceEps) {
        auto& objects = page_->Objects;
        for (size_t i = trailing_.firstObject; i < objects.size(); ++i) {
            objects[i]->Top -= trailing_.top;
            moved.push_back(std::move(objects[i]));
        }
        objects.resize(trailing_.firstObject);
        movedHeight = y_ - trailing_.top;
        y_ = trailing_.top;
        movedBands = trailing_.bands;
    }
    endPage();
    // The page footer started its totals again: the row that moves on is
    // counted on the new page.
    if (late && band == pendingBand_ && layout_->pageFooter) {
        const std::vector<Total*>& resets = compiled_[layout_->pageFooter].resets;
        for (const Contribution& c : pending_)
            if (std::find(resets.begin(), resets.end(), c.total) != resets.end())
                addToTotal(*c.total, c.value);
    }
    moving_ = movedBands;
    newPage();
    moving_.clear();
    if (!moved.empty()) {
        trailing_.firstObject = page_->Objects.size();
        trailing_.top = y_;
        trailing_.bands = movedBands;
        for (auto& v : moved) {
            v->Top += y_;
            page_->Objects.push_back(std::move(v));
        }
        y_ += movedHeight;
    }
}

void TRepPreparer::ensureRoom(const TRepBand* band) {
    if (y_ + band->Height > limit_ + kPlaceEps && y_ > bodyTop_ + kPlaceEps)
        breakPage(band, false);
}

TRepPreparer::Views TRepPreparer::evaluateBand(const TRepBand* band, const CompiledBand& cb) {
    Views views;
    report_.runInfo_.CurrentBand = band;
    for (const CompiledView& cv : cb.views) {
        report_.runInfo_.CurrentObject = cv.view;
        std::unique_ptr<TRepView> copy = cv.view->Clone();
        try {
            if (copy->Kind() == TRepViewKind::Memo)
                static_cast<TRepMemoView&>(*copy).Text = eval_.Expand(cv.text);
            else if (cv.check)
                static_cast<TRepCheckBoxView&>(*copy).Checked = RepToBool(eval_.Evaluate(cv.check));
        } catch (const ERepError& e) {
            const QString text = copy->Kind() == TRepViewKind::Memo
                                     ? static_cast<const TRepMemoView&>(*cv.view).Text
                                     : static_cast<const TRepCheckBoxView&>(*cv.view).Expression;
            throw ERepError(QStringLiteral("%1: %2 в \"%3\"").arg(cv.view->Name, e.message(), text));
        }
        views.push_back(std::move(copy));
    }
    report_.runInfo_.CurrentObject = nullptr;
    return views;
}

void TRepPreparer::place(Views& views, double top) {
    const double left = layout_->page->LeftMargin;
    lastPlacedObject_ = page_->Objects.size();
    lastPlacedTop_ = top;
    for (auto& v : views) {
        if (!v)
            continue;
        v->Left += left;
        v->Top += top;
        page_->Objects.push_back(std::move(v));
    }
}

void TRepPreparer::printBand(const TRepBand* band, bool pageFooter) {
    base::CheckMemoryReserve();
    const CompiledBand& cb = compiled_[band];
    const bool asItFalls = pageFooter || repeating_;
    if (!asItFalls && !cb.stretch)
        ensureRoom(band);
    Views views = evaluateBand(band, cb);
    if (pageFooter) {
        // It keeps its height: its stretched memos show what fits.
        const TRepPage& p = *layout_->page;
        place(views, p.Height() - p.BottomMargin - band->Height);
    } else if (asItFalls) {
        const double height = growTopOfPage(band, views);
        place(views, y_);
        y_ += height;
    } else {
        std::vector<StretchedMemo> memos;
        const double height = growBand(band, views, memos);
        placeBody(band, views, memos, height);
    }
    settle(band, asItFalls);
}

void TRepPreparer::settle(const TRepBand* band, bool asItFalls) {
    if (!asItFalls) {
        if (keptHeader(band)) {
            if (trailing_.bands.empty()) {
                trailing_.firstObject = lastPlacedObject_;
                trailing_.top = lastPlacedTop_;
            }
            trailing_.bands.push_back(band);
        } else {
            trailing_ = Trailing();
        }
    }
    if (band == pendingBand_) {
        pendingBand_ = nullptr;
        pending_.clear();
    }
    for (Total* t : compiled_[band].resets)
        t->reset();
}

double TRepPreparer::growBand(const TRepBand* band, Views& views, std::vector<StretchedMemo>& memos, double most) {
    double grow = 0;
    for (size_t i = 0; i < views.size(); ++i) {
        if (!isStretchedMemo(*views[i]))
            continue;
        const auto& m = static_cast<const TRepMemoView&>(*views[i]);
        StretchedMemo s;
        s.index = i;
        s.layout = RepLayoutText(m, RepPrintedText(m));
        s.tail = RepUnprintedTail(m);
        s.top = m.Top;
        s.height = m.Height;
        grow = std::max(grow, s.layout.HeightFor(int(s.layout.Lines.size())) - m.Height);
        memos.push_back(std::move(s));
    }
    grow = std::min(grow, std::max(0.0, most - band->Height));
    for (const StretchedMemo& s : memos)
        views[s.index]->Height += grow;
    return band->Height + grow;
}

void TRepPreparer::placeBody(const TRepBand* band, Views& views, std::vector<StretchedMemo>& memos,
                             double height) {
    if (memos.empty()) {
        // Its room was made before its texts were worked out (ensureRoom;
        // a title is first on its page).
        place(views, y_);
        y_ += height;
        return;
    }
    if (y_ + height > limit_ + kPlaceEps && y_ > bodyTop_ + kPlaceEps && height <= freshBodyHeight() + kPlaceEps)
        breakPage(band, true);
    if (y_ + height <= limit_ + kPlaceEps) {
        place(views, y_);
        y_ += height;
        return;
    }
    splitBand(band, views, memos);
}

void TRepPreparer::splitBand(const TRepBand* band, Views& views, std::vector<StretchedMemo>& memos) {
    // The first part holds the objects that do not stretch and at least a
    // line of each stretched memo; when that does not fit here, the band
    // starts on the next page.
    std::vector<bool> stretched(views.size(), false);
    for (const StretchedMemo& s : memos)
        stretched[s.index] = true;
    double fixedBottom = 0, firstNeed = 0, designBottom = 0;
    for (size_t i = 0; i < views.size(); ++i)
        if (!stretched[i])
            fixedBottom = std::max(fixedBottom, views[i]->Top + views[i]->Height);
    firstNeed = fixedBottom;
    for (const StretchedMemo& s : memos) {
        firstNeed = std::max(firstNeed, s.top + s.layout.HeightFor(1));
        designBottom = std::max(designBottom, s.top + s.height);
    }
    const double gapBelow = std::max(0.0, band->Height - designBottom);
    if (y_ + firstNeed > limit_ + kPlaceEps && y_ > bodyTop_ + kPlaceEps)
        breakPage(band, true);

    // The parts take their memos' settings from a copy made before any change.
    std::vector<std::unique_ptr<TRepView>> protos;
    for (const StretchedMemo& s : memos) {
        protos.push_back(views[s.index]->Clone());
        protos.back()->Height = s.height;
    }

    bool first = true;
    double offset = 0; // how far up the memos of a later part move
    for (;;) {
        base::CheckMemoryReserve(); // a part per page, as many as the text takes
        const double room = limit_ - y_;
        std::vector<int> take(memos.size(), 0);
        int taken = 0;
        for (size_t k = 0; k < memos.size(); ++k) {
            const StretchedMemo& s = memos[k];
            const int left = int(s.layout.Lines.size()) - s.next;
            if (left > 0)
                taken += take[k] = std::clamp(s.layout.LinesIn(room - (s.top - offset)), 0, left);
        }
        if (taken == 0) {
            if (y_ > bodyTop_ + kPlaceEps) {
                y_ = limit_;
                breakPage(band, first);
                continue;
            }
            // Not even a line fits on an empty page: the topmost memos go on
            // a line at a time, so that the band comes to an end.
            double topmost = 1e300;
            for (const StretchedMemo& s : memos)
                if (s.next < int(s.layout.Lines.size()))
                    topmost = std::min(topmost, s.top);
            for (size_t k = 0; k < memos.size(); ++k)
                if (memos[k].next < int(memos[k].layout.Lines.size()) && memos[k].top < topmost + 0.5)
                    take[k] = 1;
        }
        // The part's objects in the band's drawing order.
        Views part;
        std::vector<TRepMemoView*> pieces;
        double bottom = first ? fixedBottom : 0;
        bool done = true;
        size_t k = 0;
        for (size_t i = 0; i < views.size(); ++i) {
            if (!stretched[i]) {
                if (first)
                    part.push_back(std::move(views[i]));
                continue;
            }
            StretchedMemo& s = memos[k];
            const int n = take[k];
            const std::unique_ptr<TRepView>& proto = protos[k];
            ++k;
            if (n > 0) {
                std::unique_ptr<TRepView> piece = proto->Clone();
                auto& m = static_cast<TRepMemoView&>(*piece);
                m.Top = s.top - offset;
                m.Text = s.layout.Part(s.next, s.next + n);
                if (!s.tail.isEmpty())
                    m.Text += QLatin1Char('\n') + s.tail;
                m.Height = s.layout.HeightFor(n);
                s.next += n;
                bottom = std::max(bottom, m.Top + m.Height);
                pieces.push_back(&m);
                part.push_back(std::move(piece));
            }
            if (s.next < int(s.layout.Lines.size()))
                done = false;
        }
        if (done) {
            // The last part: its memos reach its foot, the band's space
            // below them follows.
            for (TRepMemoView* m : pieces)
                m->Height = bottom - m->Top;
            place(part, y_);
            y_ += bottom + gapBelow;
            return;
        }
        // A part that goes on: its memos reach down to the foot of the page.
        for (TRepMemoView* m : pieces)
            m->Height = std::max(m->Height, room - m->Top);
        place(part, y_);
        y_ = limit_;
        // The headers before the band stay with its first part, and the row
        // was counted on this page, where it starts.
        trailing_ = Trailing();
        breakPage(band, false);
        first = false;
        offset = 1e300;
        for (const StretchedMemo& s : memos)
            if (s.next < int(s.layout.Lines.size()))
                offset = std::min(offset, s.top);
    }
}

void TRepPreparer::enterHeader(const TRepBand* header) {
    if (header)
        activeHeaders_.push_back(header);
}

void TRepPreparer::leaveHeader(const TRepBand* header) {
    const auto it = std::find(activeHeaders_.begin(), activeHeaders_.end(), header);
    if (header && it != activeHeaders_.end())
        activeHeaders_.erase(it);
}

} // namespace tamsel::report
