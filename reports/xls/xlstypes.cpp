/*
 * Implements the model: how a range stores and classifies its value, how a worksheet keeps its
 * ranges disjoint, and how sheets get default names. A worksheet owns its ranges through a
 * creation-ordered vector of owning pointers that removals leave holes in, and finds them through
 * a separate range index; AddRange evicts overlapping ranges from both before adding, and compact
 * closes the holes. Row and column entries live in deques found through maps from index to
 * position, and each addition widens the sheet's used area.
 */
#include "reports/xls/xlstypes.h"

#include "base/wholechars.h"
#include "reports/xls/xlscelltext.h"
#include "reports/xls/xlsrangeindex.h"

#include <stdexcept>

namespace tamsel::reports::xls {

namespace {

constexpr int kSheetNameLength = 31;
constexpr int kUserNameLength = 66;

// Widens the bounds from..to (-1 each while unset) to include first..last.
void widen(int& from, int& to, int first, int last) {
    // from and to start at -1, so the first call simply sets them and later calls only grow them:
    // rows 5..5, then 2..3, give 2..5.
    if (from < 0 || first < from)
        from = first;
    if (to < 0 || last > to)
        to = last;
}

} // namespace

// ---- TXLSRange ------------------------------------------------------------

bool TXLSRange::IsNumericValue(const QVariant& value) {
    switch (value.typeId()) {
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Float:
    case QMetaType::Double:
        return true;
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        // Wide integers whose digits a spreadsheet number cannot keep stay text.
        return SignificantDigits(value.toString()) <= kMaxNumberDigits;
    // Bool, date and every other type not listed fall here.
    default:
        return false;
    }
}

void TXLSRange::SetValue(const QVariant& value) {
    if (value.typeId() == QMetaType::QString || value.typeId() == QMetaType::QByteArray) {
        QString text = value.typeId() == QMetaType::QString
                           ? value.toString()
                           : QString::fromUtf8(value.toByteArray());
        // The contains check skips the replace for text without a CR; a lone CR with no LF after
        // it is kept.
        if (text.contains(QLatin1Char('\r')))
            text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
        value_ = text;
        return;
    }
    value_ = value;
}

QString TXLSRange::Text() const {
    if (value_.typeId() == QMetaType::QString)
        return value_.toString();
    // A null non-string value gives an empty string rather than its toString result.
    return value_.isNull() ? QString() : value_.toString();
}

// ---- TXLSWorksheet --------------------------------------------------------

TXLSWorksheet::TXLSWorksheet(TXLSWorkbook* workbook)
    : workbook_(workbook), index_(std::make_unique<TXLSRangeIndex>()) {
    // The sheet is built before AddSheet appends it, so SheetCount() does not count it: with
    // Sheet1 and Sheet3 present, n starts at 3, which is taken, and the name becomes Sheet4.
    int n = workbook ? workbook->SheetCount() + 1 : 1;
    auto taken = [workbook](const QString& name) {
        if (!workbook)
            return false;
        for (const auto& sheet : workbook->sheets_)
            if (sheet->Name().compare(name, Qt::CaseInsensitive) == 0)
                return true;
        return false;
    };
    while (taken(QStringLiteral("Sheet%1").arg(n)))
        ++n;
    SetName(QStringLiteral("Sheet%1").arg(n));
}

TXLSWorksheet::~TXLSWorksheet() = default;

void TXLSWorksheet::SetName(const QString& name) {
    name_ = base::LeftWholeCharacters(name, kSheetNameLength).trimmed().toString();
}

int TXLSWorksheet::SheetIndex() const {
    if (!workbook_)
        return -1;
    for (int i = 0; i < workbook_->SheetCount(); ++i)
        if (&workbook_->Sheet(i) == this)
            return i;
    return -1;
}

TXLSRange& TXLSWorksheet::Range(int firstCol, int firstRow, int lastCol, int lastRow) {
    // Only a match of all four bounds is reused; any other rectangle goes through AddRange and
    // evicts every range it overlaps.
    if (TXLSRange* found = FindRange(firstCol, firstRow, lastCol, lastRow))
        return *found;
    return AddRange(firstCol, firstRow, lastCol, lastRow);
}

TXLSRange* TXLSWorksheet::FindRange(int firstCol, int firstRow, int lastCol, int lastRow) const {
    return index_->Find(TXLSRect{firstCol, firstRow, lastCol, lastRow});
}

TXLSRange& TXLSWorksheet::AddRange(int firstCol, int firstRow, int lastCol, int lastRow) {
    if (firstCol < 0 || firstRow < 0 || lastCol < firstCol || lastRow < firstRow)
        throw std::invalid_argument(QStringLiteral("invalid cell range: columns %1-%2, rows %3-%4")
                                        .arg(firstCol)
                                        .arg(lastCol)
                                        .arg(firstRow)
                                        .arg(lastRow)
                                        .toStdString());
    const TXLSRect rect{firstCol, firstRow, lastCol, lastRow};
    // The ranges sharing a cell with rect are collected here and destroyed one by one; a
    // compaction along the way moves only owning pointers, so the listed pointers stay valid.
    index_->Overlapping(rect, ranges_, overlapping_);
    for (TXLSRange* old : overlapping_)
        removeRange(old);

    std::unique_ptr<TXLSRange> range(new TXLSRange(this, rect));
    // slot_ is the position push_back is about to fill, so removeRange can clear the range without
    // a search.
    range->slot_ = ranges_.size();
    TXLSRange* added = range.get();
    ranges_.push_back(std::move(range));
    index_->Insert(added);
    widen(firstCol_, lastCol_, firstCol, lastCol);
    widen(firstRow_, lastRow_, firstRow, lastRow);
    return *added;
}

void TXLSWorksheet::removeRange(TXLSRange* range) {
    // The range leaves the index before reset destroys it, so the index never holds a freed range.
    index_->Erase(range);
    ranges_[range->slot_].reset();
    ++holes_;
    // Compacting once the holes outnumber the ranges keeps removal amortised
    // constant without letting the storage grow without bound.
    if (holes_ > 1024 && holes_ * 2 > ranges_.size())
        compact();
}

void TXLSWorksheet::compact() const {
    if (holes_ == 0)
        return;
    size_t to = 0;
    for (size_t from = 0; from < ranges_.size(); ++from) {
        if (!ranges_[from])
            continue;
        // Survivors move down in creation order and each learns its new slot: with slots 0, a
        // hole, and 2, the third range moves to slot 1.
        ranges_[from]->slot_ = to;
        if (to != from)
            ranges_[to] = std::move(ranges_[from]);
        ++to;
    }
    ranges_.resize(to);
    holes_ = 0;
}

namespace {

// The entry with this index in entries (found through positions), else a
// new one appended; added says which.
template <typename Entry>
Entry& entryFor(std::deque<Entry>& entries, std::unordered_map<int, size_t>& positions, int index,
                const char* what, bool& added) {
    if (index < 0)
        throw std::invalid_argument(QStringLiteral("invalid %1 %2")
                                        .arg(QLatin1String(what))
                                        .arg(index)
                                        .toStdString());
    // The would-be position is the current size; a std::deque keeps references to existing entries
    // valid when emplace_back appends.
    auto [it, fresh] = positions.try_emplace(index, entries.size());
    added = fresh;
    if (fresh)
        entries.emplace_back(index);
    return entries[it->second];
}

} // namespace

TXLSRow& TXLSWorksheet::Row(int index) {
    bool added = false;
    TXLSRow& row = entryFor(rows_, rowAt_, index, "row", added);
    if (added)
        widen(firstRow_, lastRow_, index, index);
    return row;
}

const TXLSRow* TXLSWorksheet::FindRow(int index) const {
    auto it = rowAt_.find(index);
    return it == rowAt_.end() ? nullptr : &rows_[it->second];
}

TXLSCol& TXLSWorksheet::Col(int index) {
    bool added = false;
    TXLSCol& col = entryFor(cols_, colAt_, index, "column", added);
    if (added)
        widen(firstCol_, lastCol_, index, index);
    return col;
}

// ---- TXLSWorkbook ---------------------------------------------------------

TXLSWorkbook::TXLSWorkbook() : userName_(QStringLiteral("Tesvik")) {}

TXLSWorkbook::~TXLSWorkbook() = default;

void TXLSWorkbook::SetUserName(const QString& name) {
    userName_ = base::LeftWholeCharacters(name, kUserNameLength).trimmed().toString();
}

TXLSWorksheet& TXLSWorkbook::AddSheet() {
    sheets_.push_back(std::make_unique<TXLSWorksheet>(this));
    return *sheets_.back();
}

// Destroys every sheet and its ranges, so every reference into them becomes invalid.
void TXLSWorkbook::Clear() { sheets_.clear(); }

} // namespace tamsel::reports::xls
