// Preparing a report: the band walk.
//
// Design notes.
// - Layout. Each template page is laid out on its own sequence of prepared
//   pages. Its bands, in layout order, are grouped into master units: a
//   master data band with the master header and group headers before it
//   and the detail bands, group footers and master footer after it.
// - Walk. A master unit prints its header, then for every row of its
//   dataset the group headers whose condition changed, the data band and
//   each detail unit (all rows of the detail dataset), then closes its
//   groups (footers innermost first) and prints its footer. A band that does
//   not fit above the page footer starts a new page: the page footer is
//   placed at the bottom of the page being closed, and the new page starts
//   with the page header (the report title comes first on a layout's first
//   page, or below the page header when it goes on over pages). Placing
//   bands on pages (stretched bands, bands continued on the next page,
//   repeated headers, headers kept with their rows) is repbandplace.cpp's.
// - Footers read the row they close. Moving to the next row happens before
//   a group change is known, so when a unit has footers the preparer keeps
//   a copy of each row's fields and footers read their dataset through it.
// - Totals. Every SUM or COUNT call found in a band's expressions gets its
//   own accumulator bound to a data band (named by the call's last argument,
//   else the band's own master or detail band, else the layout's first
//   master data band). Each printed row of that data band adds to it; a
//   footer band (master, detail, group or page footer) starts its totals
//   again after printing.
// - TOTALPAGES. The first pass answers 0 and notes the use; the report is
//   then prepared a second time with the page count of the first.
// - Memory. The pages grow with the data, and much of what a band takes
//   comes from containers that cannot report a failed allocation (Qt's
//   hashes, texts, the fonts' caches). The preparation is such work as
//   base/memoryreserve.h describes: each printed band is a safe point, where
//   memory that ran out since the last one fails the preparation with
//   std::bad_alloc, and the preparation's storage is freed before the
//   reserve is set aside again.
#include "base/memoryreserve.h"
#include "platform/report/repcommon.h"
#include "platform/report/repdataset.h"
#include "platform/report/repeval.h"
#include "platform/report/repformat.h"
#include "platform/report/reppreparer.h"

#include <cmath>

namespace tamsel::report {

namespace {

bool isFooter(TRepBandType t) {
    return t == TRepBandType::MasterFooter || t == TRepBandType::DetailFooter || t == TRepBandType::GroupFooter ||
           t == TRepBandType::PageFooter;
}

[[noreturn]] void bandError(const TRepBand* band, const QString& text) {
    throw ERepError(QStringLiteral("%1: %2").arg(band->Name, text));
}

// "[x]" or "x": the expression of a check box.
QString bareExpression(const QString& text) {
    const QString t = text.trimmed();
    if (t.startsWith(QLatin1Char('[')) && t.endsWith(QLatin1Char(']')))
        return t.mid(1, t.size() - 2);
    return t;
}

} // namespace

TRepPreparer::TRepPreparer(TRepReport& report) : report_(report), eval_(report, this) {
    report_.evaluator_ = &eval_;
    report_.runInfo_ = TRepRunInfo();
}

TRepPreparer::~TRepPreparer() {
    for (const auto& o : report_.DialogObjects())
        o->AfterPrepare();
    report_.evaluator_ = nullptr;
    report_.runInfo_ = TRepRunInfo();
}

void TRepPreparer::buildLayouts() {
    for (const auto& pagePtr : report_.Pages) {
        Layout layout;
        layout.page = pagePtr.get();
        TRepBand* pendingHeader = nullptr;
        TRepBand* pendingDetailHeader = nullptr;
        std::vector<TRepBand*> pendingGroups;
        MasterUnit* unit = nullptr;
        for (TRepBand* b : layout.page->OrderedBands()) {
            auto single = [&](TRepBand*& slot) {
                if (slot)
                    bandError(b, QStringLiteral("на странице может быть только один бэнд этого типа"));
                slot = b;
            };
            auto needUnit = [&] {
                if (!unit)
                    bandError(b, QStringLiteral("бэнд должен идти после бэнда данных 1 уровня"));
            };
            switch (b->Type) {
            case TRepBandType::ReportTitle: single(layout.title); break;
            case TRepBandType::ReportSummary: single(layout.summary); break;
            case TRepBandType::PageHeader: single(layout.pageHeader); break;
            case TRepBandType::PageFooter: single(layout.pageFooter); break;
            case TRepBandType::MasterHeader: pendingHeader = b; break;
            case TRepBandType::GroupHeader: pendingGroups.push_back(b); break;
            case TRepBandType::MasterData:
                layout.masters.push_back(MasterUnit());
                unit = &layout.masters.back();
                unit->header = pendingHeader;
                unit->groups = pendingGroups;
                unit->data = b;
                pendingHeader = nullptr;
                pendingGroups.clear();
                break;
            case TRepBandType::DetailHeader:
                needUnit();
                pendingDetailHeader = b;
                break;
            case TRepBandType::DetailData:
                needUnit();
                unit->details.push_back(DetailUnit{pendingDetailHeader, b, nullptr});
                pendingDetailHeader = nullptr;
                break;
            case TRepBandType::DetailFooter:
                needUnit();
                if (unit->details.empty() || unit->details.back().footer)
                    bandError(b, QStringLiteral("бэнд должен идти после бэнда данных 2 уровня"));
                unit->details.back().footer = b;
                break;
            case TRepBandType::GroupFooter:
                needUnit();
                if (unit->groupFooters.size() >= unit->groups.size())
                    bandError(b, QStringLiteral("у подвала группы нет заголовка группы"));
                unit->groupFooters.push_back(b);
                break;
            case TRepBandType::MasterFooter:
                needUnit();
                unit->footer = b;
                break;
            }
        }
        if (pendingHeader)
            bandError(pendingHeader, QStringLiteral("после заголовка нет бэнда данных 1 уровня"));
        if (!pendingGroups.empty())
            bandError(pendingGroups.front(), QStringLiteral("после заголовка группы нет бэнда данных 1 уровня"));
        layouts_.push_back(std::move(layout));
    }
    for (const Layout& layout : layouts_) {
        for (TRepBand* b : {layout.title, layout.summary, layout.pageHeader, layout.pageFooter})
            if (b)
                compileBand(b, layout, nullptr, nullptr);
        for (const MasterUnit& u : layout.masters) {
            for (TRepBand* b : {u.header, u.data, u.footer})
                if (b)
                    compileBand(b, layout, &u, nullptr);
            for (TRepBand* b : u.groups)
                compileBand(b, layout, &u, nullptr);
            for (TRepBand* b : u.groupFooters)
                compileBand(b, layout, &u, nullptr);
            for (const DetailUnit& d : u.details)
                for (TRepBand* b : {d.header, d.data, d.footer})
                    if (b)
                        compileBand(b, layout, &u, &d);
        }
    }
}

void TRepPreparer::compileBand(TRepBand* band, const Layout& layout, const MasterUnit* unit,
                               const DetailUnit* detail) {
    CompiledBand& cb = compiled_[band];
    if (band->Type == TRepBandType::GroupHeader) {
        try {
            cb.condition = RepParseExpression(band->Condition);
        } catch (const ERepError& e) {
            bandError(band, QStringLiteral("%1 в условии \"%2\"").arg(e.message(), band->Condition));
        }
    }
    for (const auto& v : band->Objects) {
        if (!v->Visible)
            continue;
        CompiledView cv;
        cv.view = v.get();
        if (v->Kind() == TRepViewKind::Memo && static_cast<const TRepMemoView&>(*v).Stretch)
            cb.stretch = true;
        std::vector<std::pair<TRepExprPtr, QString>> roots;
        if (v->Kind() == TRepViewKind::Memo) {
            cv.text = RepCompileText(static_cast<const TRepMemoView&>(*v).Text);
            for (const TRepTextPart& p : cv.text)
                if (p.expr)
                    roots.push_back({p.expr, p.source});
        } else if (v->Kind() == TRepViewKind::CheckBox) {
            const QString expr = bareExpression(static_cast<const TRepCheckBoxView&>(*v).Expression);
            if (!expr.isEmpty()) {
                try {
                    cv.check = RepParseExpression(expr);
                } catch (const ERepError& e) {
                    throw ERepError(QStringLiteral("%1: %2 в \"%3\"").arg(v->Name, e.message(), expr));
                }
                roots.push_back({cv.check, expr});
            }
        }
        // Totals in the object's expressions.
        for (const auto& root : roots) {
            RepVisitNodes(root.first, [&](const TRepExprPtr& node) {
                if (node->kind != TRepExprNode::Kind::Call ||
                    (node->upper != QLatin1String("SUM") && node->upper != QLatin1String("COUNT")))
                    return;
                const bool count = node->upper == QLatin1String("COUNT");
                auto total = std::make_unique<Total>();
                total->call = node.get();
                total->owner = v->Name;
                const size_t bandArg = count ? 0 : 1;
                if (!count) {
                    if (node->args.empty())
                        throw ERepError(QStringLiteral("%1: SUM требует выражения в \"%2\"").arg(v->Name, root.second));
                    total->argument = node->args[0];
                }
                if (node->args.size() > bandArg + 1)
                    throw ERepError(QStringLiteral("%1: слишком много аргументов %2 в \"%3\"")
                                        .arg(v->Name, node->upper, root.second));
                if (node->args.size() == bandArg + 1) {
                    const TRepExprNode& a = *node->args[bandArg];
                    const QString name = a.kind == TRepExprNode::Kind::Name ? a.name : a.value.toString();
                    for (TRepBand* b : layout.page->OrderedBands())
                        if (b->Name.compare(name, Qt::CaseInsensitive) == 0 &&
                            (b->Type == TRepBandType::MasterData || b->Type == TRepBandType::DetailData))
                            total->dataBand = b;
                    if (!total->dataBand)
                        throw ERepError(QStringLiteral("%1: нет бэнда данных \"%2\" для %3 в \"%4\"")
                                            .arg(v->Name, name, node->upper, root.second));
                } else if (band->Type == TRepBandType::MasterData || band->Type == TRepBandType::DetailData) {
                    total->dataBand = band;
                } else if (detail) {
                    total->dataBand = detail->data;
                } else if (unit) {
                    total->dataBand = unit->data;
                } else if (!layout.masters.empty()) {
                    total->dataBand = layout.masters.front().data;
                } else {
                    throw ERepError(QStringLiteral("%1: %2 требует бэнда данных в \"%3\"").arg(v->Name, node->upper,
                                                                                           root.second));
                }
                Total* t = total.get();
                totals_.push_back(std::move(total));
                totalOfCall_[t->call] = t;
                totalsOfDataBand_[t->dataBand].push_back(t);
                if (isFooter(band->Type))
                    cb.resets.push_back(t);
            });
        }
        cb.views.push_back(std::move(cv));
    }
}

TRepDataSet* TRepPreparer::dataSetOf(const TRepBand* band) {
    if (band->DataSet.trimmed().isEmpty())
        return nullptr;
    TRepDataSet* ds = report_.FindDataSet(band->DataSet);
    if (!ds)
        bandError(band, QStringLiteral("набор данных \"%1\" не найден").arg(band->DataSet));
    return ds;
}

bool TRepPreparer::CurrentField(const QString& name, QVariant& value) {
    for (auto it = frames_.rbegin(); it != frames_.rend(); ++it) {
        TRepDataSet* ds = it->dataSet;
        if (ds && ds->HasField(name)) {
            value = DataSetField(ds, name);
            return true;
        }
    }
    // Footers after their unit's rows: the rows they close.
    for (const auto& s : snapshots_) {
        if (s.second) {
            const auto found = s.second->constFind(name.toUpper());
            if (found != s.second->constEnd()) {
                value = found.value();
                return true;
            }
        }
    }
    return false;
}

QVariant TRepPreparer::DataSetField(TRepDataSet* dataSet, const QString& field) {
    const auto s = snapshots_.find(dataSet);
    if (s != snapshots_.end() && s->second) {
        const auto found = s->second->constFind(field.toUpper());
        if (found != s->second->constEnd())
            return found.value();
    }
    return dataSet->FieldValue(field);
}

QVariant TRepPreparer::Aggregate(const TRepExprNode* call) {
    const auto it = totalOfCall_.find(call);
    if (it == totalOfCall_.end())
        throw ERepError(QStringLiteral("%1 можно использовать только в тексте объекта бэнда").arg(call->upper));
    const Total& t = *it->second;
    if (!t.argument)
        return t.count;
    if (t.allIntegers)
        return t.intSum;
    return t.sum;
}

void TRepPreparer::accumulate(const TRepBand* dataBand) {
    pendingBand_ = dataBand;
    pending_.clear();
    const auto it = totalsOfDataBand_.find(dataBand);
    if (it == totalsOfDataBand_.end())
        return;
    for (Total* t : it->second) {
        QVariant v;
        if (t->argument) {
            try {
                v = eval_.Evaluate(t->argument);
            } catch (const ERepError& e) {
                throw ERepError(QStringLiteral("%1: %2 в SUM").arg(t->owner, e.message()));
            }
        }
        addToTotal(*t, v);
        pending_.push_back(Contribution{t, v});
    }
}

void TRepPreparer::addToTotal(Total& t, const QVariant& v) {
    ++t.count;
    if (!t.argument || v.isNull() || !v.isValid())
        return;
    bool ok = false;
    const double d = RepToNumber(v, &ok);
    if (!ok)
        throw ERepError(QStringLiteral("%1: SUM от \"%2\", которое не число").arg(t.owner, RepValueToText(v)));
    t.sum += d;
    if (t.allIntegers) {
        const bool integral = RepIsNumber(v) && v.typeId() != QMetaType::Double && v.typeId() != QMetaType::Float;
        if (!integral || __builtin_add_overflow(t.intSum, v.toLongLong(), &t.intSum))
            t.allIntegers = false;
    }
}

TRepPreparer::Snapshot TRepPreparer::snapshot(TRepDataSet* ds) const {
    Snapshot s;
    if (!ds || ds->Eof())
        return s;
    for (const QString& f : ds->FieldNames())
        s.insert(f.toUpper(), ds->FieldValue(f));
    return s;
}

void TRepPreparer::processDetail(const DetailUnit& d) {
    TRepDataSet* ds = dataSetOf(d.data);
    if (!ds)
        bandError(d.data, QStringLiteral("бэнду данных 2 уровня нужен набор данных"));
    ds->Open();
    ds->First();
    if (ds->Eof())
        return;
    if (d.header) {
        printBand(d.header);
        enterHeader(d.header);
    }
    Snapshot last;
    int line = 0;
    while (!ds->Eof()) {
        frames_.push_back(Frame{d.data, ds, ++line});
        // The row's page is settled first, so that page totals count it there.
        ensureRoom(d.data);
        accumulate(d.data);
        printBand(d.data);
        if (d.footer)
            last = snapshot(ds);
        frames_.pop_back();
        ds->Next();
    }
    leaveHeader(d.header);
    if (d.footer) {
        snapshots_[ds] = &last;
        printBand(d.footer);
        snapshots_.erase(ds);
    }
}

void TRepPreparer::processMaster(const MasterUnit& u) {
    TRepDataSet* ds = dataSetOf(u.data);
    if (ds) {
        ds->Open();
        ds->First();
    }
    if (u.header) {
        printBand(u.header);
        enterHeader(u.header);
    }
    const bool keepRows = u.footer || !u.groupFooters.empty();
    Snapshot last;
    std::vector<QVariant> previous(u.groups.size());
    auto closeGroups = [&](size_t level) {
        // Headers repeat while their rows go on, not above their footers.
        for (size_t g = level; g < u.groups.size(); ++g)
            leaveHeader(u.groups[g]);
        if (ds && keepRows)
            snapshots_[ds] = &last;
        // Footer i closes the innermost open group first.
        for (size_t g = u.groups.size(); g-- > level;) {
            const size_t footer = u.groups.size() - 1 - g;
            if (footer < u.groupFooters.size())
                printBand(u.groupFooters[footer]);
        }
        if (ds)
            snapshots_.erase(ds);
    };
    bool any = false;
    int line = 0;
    while (ds ? !ds->Eof() : !any) {
        frames_.push_back(Frame{u.data, ds, line + 1});
        std::vector<QVariant> values;
        for (const TRepBand* g : u.groups) {
            try {
                values.push_back(eval_.Evaluate(compiled_[g].condition));
            } catch (const ERepError& e) {
                bandError(g, QStringLiteral("%1 в условии \"%2\"").arg(e.message(), g->Condition));
            }
        }
        size_t level = 0;
        if (any) {
            level = values.size();
            for (size_t i = 0; i < values.size(); ++i)
                if (values[i] != previous[i]) {
                    level = i;
                    break;
                }
            if (level < values.size()) {
                frames_.pop_back();
                closeGroups(level);
                frames_.push_back(Frame{u.data, ds, line + 1});
            }
        }
        for (size_t i = level; i < u.groups.size(); ++i) {
            printBand(u.groups[i]);
            enterHeader(u.groups[i]);
        }
        previous = values;
        any = true;
        ++line;
        ensureRoom(u.data);
        accumulate(u.data);
        printBand(u.data);
        frames_.pop_back();
        for (const DetailUnit& d : u.details) {
            frames_.push_back(Frame{u.data, ds, line});
            processDetail(d);
            frames_.pop_back();
        }
        if (keepRows)
            last = snapshot(ds);
        if (!ds)
            break;
        ds->Next();
    }
    leaveHeader(u.header);
    if (any)
        closeGroups(0);
    if (u.footer) {
        if (ds && keepRows)
            snapshots_[ds] = &last;
        printBand(u.footer);
        if (ds)
            snapshots_.erase(ds);
    }
}

void TRepPreparer::pass() {
    out_ = std::make_unique<TRepPreparedReport>();
    for (auto& t : totals_)
        t->reset();
    pageNo_ = 0;
    for (const Layout& layout : layouts_) {
        layout_ = &layout;
        activeHeaders_.clear();
        pendingBand_ = nullptr;
        pending_.clear();
        firstPageOfLayout_ = true;
        newPage();
        if (layout.title)
            printTitle();
        for (const MasterUnit& u : layout.masters)
            processMaster(u);
        if (layout.summary)
            printBand(layout.summary);
        endPage();
    }
}

std::unique_ptr<TRepPreparedReport> TRepPreparer::Run() {
    for (const auto& o : report_.DialogObjects())
        o->BeforePrepare();
    buildLayouts();
    pass();
    if (totalUsed_) {
        totalPages_ = out_->PageCount();
        pass();
    }
    out_->Title = report_.Title;
    out_->Copies = report_.Copies;
    out_->OnObjectClick = report_.OnObjectClick;
    out_->OnMouseOverObject = report_.OnMouseOverObject;
    return std::move(out_);
}

std::unique_ptr<TRepPreparedReport> TRepReport::Prepare() {
    base::TMemoryReserveScope reserve;
    TRepPreparer preparer(*this);
    return preparer.Run();
}

} // namespace tamsel::report
