/*
 * Holds the display settings of facts and the formulas of user facts, and reads and writes them in
 * the cube file. Each fact has kFunctionCount functions, each with kSubFunctionCount sub-functions
 * that carry visibility, format text and alignment. CalcValue takes a plain fact's value from the
 * view model's totals, or evaluates a user fact's formula with a parser built on demand.
 * TSummarySettings owns the facts in order, drops their parsers when items change, and matches
 * facts between copies by Id or by field name.
 */
#include "olap/engine/summarysettings.h"

#include "olap/engine/cp1251.h"
#include "olap/engine/cubeerrors.h"
#include "olap/engine/formula.h"
#include "olap/engine/gridinfo.h"

namespace tamsel::olap {

namespace {

// Opener, closer and item tags of the settings, fact, function and sub-function objects in the
// chunk stream.
constexpr qint32 kSettingsOpener = 0x17000, kSettingsCloser = 0x17FFF, kSettingsFact = 0x17002;
constexpr qint32 kFactOpener = 0x18000, kFactCloser = 0x18FFF, kFactHead = 0x18001, kFactFunction = 0x18002;
constexpr qint32 kFunctionOpener = 0x1A000, kFunctionCloser = 0x1AFFF, kFunctionSub = 0x1A001;
constexpr qint32 kSubOpener = 0x19000, kSubCloser = 0x19FFF, kSubHead = 0x19001, kSubAlignment = 0x19002;


// A text with its length; what() names it in a failure.
void writeText(TChunkWriter& w, const QString& text, const std::function<QString()>& what) {
    // The text goes out as CP1251 with an int32 byte count in front. EncodeCp1251Exactly gets
    // what() to describe the text in its failure.
    const QByteArray bytes = EncodeCp1251Exactly(text, what);
    w.writeInt32(qint32(bytes.size()));
    w.writeRaw(bytes);
}

QString readText(TChunkReader& r) {
    const qint64 at = r.pos();
    // The length is checked against the bytes left before any are read, so a damaged count fails
    // at its own position instead of reading past the end.
    const qint32 length = r.readInt32();
    if (length < 0 || length > r.remaining())
        TChunkReader::fail(at);
    return DecodeCp1251(r.readBytes(length));
}

// Blanks and control characters at both ends removed.
QString trimBlanks(const QString& text) {
    qsizetype first = 0, last = text.size();
    // Every character up to U+0020 counts as blank, so "  a+b\t" becomes "a+b" and an all-blank
    // text becomes empty.
    while (first < last && text[first].unicode() <= ' ')
        ++first;
    while (last > first && text[last - 1].unicode() <= ' ')
        --last;
    return text.mid(first, last - first);
}

// An indexed list item (function i of a fact, sub-function i of a
// function): tag, index, then size and the nested object. Returns false
// for an index outside 0 .. count - 1, whose item is skipped.
template <class ReadItem>
void readIndexedItem(TChunkReader& r, int count, ReadItem readItem) {
    const qint32 index = r.readInt32();
    // An out-of-range item is skipped by its size. Otherwise readItem gets the size and payload
    // still unread.
    if (index < 0 || index >= count) {
        r.skip(r.readSize());
        return;
    }
    readItem(index);
}

}  // namespace

// ---- sub-function -----------------------------------------------------------

void TSubFunctionInfo::Assign(const TSubFunctionInfo& source) {
    Visible = source.Visible;
    FormatString = source.FormatString;
    Alignment = source.Alignment;
}

void TSubFunctionInfo::WriteToStream(TChunkWriter& w) const {
    w.writeInt32(kSubOpener);
    // The head carries no size: the visible byte and the format text follow the tag directly, and
    // the alignment goes in its own byte item after it.
    w.writeInt32(kSubHead);
    w.writeByte(Visible ? 1 : 0);
    writeText(w, FormatString, [this] { return QStringLiteral("Формат ") + QuotedName(FormatString); });
    w.byteItem(kSubAlignment, Alignment);
    w.writeInt32(kSubCloser);
}

void TSubFunctionInfo::ReadFromStream(TChunkReader& r) {
    r.readObject(kSubOpener, kSubCloser, [&](qint32 tag) {
        switch (tag) {
        case kSubHead:
            Visible = r.readByte() != 0;
            FormatString = readText(r);
            // taRightJustify is the default. The alignment item, written after the head, overrides
            // it, so a stream without that item keeps the default.
            Alignment = taRightJustify;
            return true;
        case kSubAlignment: Alignment = r.bytePayload(); return true;
        default: return false;
        }
    });
}

// ---- function ---------------------------------------------------------------

TSubFunctionInfo& TFunctionInfo::SubFunction(int index) {
    // Out-of-range indexes go to ArrayIndexError before any element is touched.
    if (index < 0 || index >= kSubFunctionCount)
        ArrayIndexError(index);
    return subs_[size_t(index)];
}

const TSubFunctionInfo& TFunctionInfo::SubFunction(int index) const {
    if (index < 0 || index >= kSubFunctionCount)
        ArrayIndexError(index);
    return subs_[size_t(index)];
}

void TFunctionInfo::SetSubFunction(int index, const TSubFunctionInfo* value) {
    if (value)
        SubFunction(index).Assign(*value);
}

bool TFunctionInfo::Visible() const {
    for (const TSubFunctionInfo& s : subs_)
        if (s.Visible)
            return true;
    return false;
}

void TFunctionInfo::SetVisible(bool value) {
    // Nothing changes when visibility already matches. Turning on shows only the value
    // sub-function; turning off hides every one.
    if (value == Visible())
        return;
    if (value) {
        subs_[SubFunctionValue].Visible = true;
    } else {
        for (TSubFunctionInfo& s : subs_)
            s.Visible = false;
    }
}

void TFunctionInfo::Assign(const TFunctionInfo& source) {
    for (int i = 0; i < kSubFunctionCount; ++i)
        subs_[size_t(i)].Assign(source.subs_[size_t(i)]);
}

void TFunctionInfo::WriteToStream(TChunkWriter& w) const {
    w.writeInt32(kFunctionOpener);
    for (int i = 0; i < kSubFunctionCount; ++i) {
        w.writeInt32(kFunctionSub);
        w.writeInt32(i);
        // A size placeholder 0 and present flag 1 come in the layout readIndexedItem expects;
        // endItem(at) closes the item at that placeholder.
        const qint64 at = w.pos();
        w.writeInt32(0);
        w.writeInt32(1);
        subs_[size_t(i)].WriteToStream(w);
        w.endItem(at);
    }
    w.writeInt32(kFunctionCloser);
}

void TFunctionInfo::ReadFromStream(TChunkReader& r) {
    // Sub-functions the stream does not hold (or holds as absent) keep
    // their defaults.
    subs_ = {};
    r.readObject(kFunctionOpener, kFunctionCloser, [&](qint32 tag) {
        if (tag != kFunctionSub)
            return false;
        readIndexedItem(r, kSubFunctionCount, [&](int i) {
            TSubFunctionInfo sub;
            // The sub-function is read into a temporary and stored whether or not it is present,
            // so an absent one ends up with default values.
            r.nestedPayload([&] { sub.ReadFromStream(r); });
            subs_[size_t(i)] = sub;
        });
        return true;
    });
}

// ---- fact -------------------------------------------------------------------

TSummaryInfo::TSummaryInfo(TSummarySettings* collection) : collection_(collection) {}

TSummaryInfo::~TSummaryInfo() = default;

void TSummaryInfo::SetFormula(const QString& text) {
    // The text is compared before trimming and stored after. The parser is not dropped here;
    // CalcValue rebuilds it once its text no longer equals formula_.
    if (text != formula_)
        formula_ = trimBlanks(text);
}

TFunctionInfo& TSummaryInfo::Function(int index) {
    if (index < 0 || index >= kFunctionCount)
        ArrayIndexError(index);
    return functions_[size_t(index)];
}

const TFunctionInfo& TSummaryInfo::Function(int index) const {
    if (index < 0 || index >= kFunctionCount)
        ArrayIndexError(index);
    return functions_[size_t(index)];
}

void TSummaryInfo::SetFunction(int index, const TFunctionInfo* value) {
    if (value)
        Function(index).Assign(*value);
}

bool TSummaryInfo::Visible() const {
    for (const TFunctionInfo& f : functions_)
        if (f.Visible())
            return true;
    return false;
}

void TSummaryInfo::SetVisible(bool value) {
    if (value == Visible())
        return;
    if (value) {
        // Turning a hidden fact on shows the value of the Sum function only.
        functions_[FunctionSum].SubFunction(SubFunctionValue).Visible = true;
    } else {
        for (TFunctionInfo& f : functions_)
            f.SetVisible(false);
    }
}

void TSummaryInfo::SetDefaultSwitches() {
    for (int i = 0; i < kFunctionCount; ++i)
        for (int j = 0; j < kSubFunctionCount; ++j) {
            TSubFunctionInfo& s = functions_[size_t(i)].SubFunction(j);
            // Percent sub-functions get one decimal and a percent sign, and the FunctionCount
            // function and the rank sub-functions get whole numbers. All others get two decimals,
            // and only the value of the Sum function starts visible.
            if (j == SubFunctionPercentByRow || j == SubFunctionPercentByCol)
                s.FormatString = QStringLiteral("0.0\"%\"");
            else if (i == FunctionCount || j == SubFunctionRankByRow || j == SubFunctionRankByCol)
                s.FormatString = QStringLiteral("0");
            else
                s.FormatString = QStringLiteral("0.00");
            s.Visible = i == FunctionSum && j == SubFunctionValue;
        }
}

bool TSummaryInfo::CalcValue(const std::vector<int>& members, int function, double& value) {
    // A plain fact reads its aggregate from the view model's totals by State; a negative State
    // gives no value.
    if (!IsUserFact()) {
        if (!ViewModel || State < 0)
            return false;
        return ViewModel->Totals().GetAggregateValue(State, members, value, function);
    }
    if (formula_.isEmpty() || !ViewModel)
        return false;
    // A formula that reaches itself through other user facts has no value,
    // nor has one at the end of a chain of user facts deeper than any
    // sensible formula needs (the chain must not exhaust the stack).
    static int nesting = 0;
    constexpr int kMaxNesting = 64;
    // nesting is shared by every fact, while evaluating_ marks only this one, so a fact reached
    // again through its own formula returns false.
    if (evaluating_ || nesting >= kMaxNesting)
        return false;
    // The parser is rebuilt when it is absent or stale. A parse that failed is not retried until
    // DropParser or CheckFormula clears parseFailed_.
    if (!parser_ || parser_->Text() != formula_) {
        if (parseFailed_)
            return false;
        if (!CheckFormula().isEmpty())
            return false;
    }
    evaluating_ = true;
    ++nesting;
    // The guard resets the flag and the count however Evaluate leaves, by return or by exception.
    struct Done {
        bool& flag;
        ~Done() {
            flag = false;
            --nesting;
        }
    } done{evaluating_};
    return parser_->Evaluate(members, value);
}

void TSummaryInfo::DropParser() {
    parser_.reset();
    parseFailed_ = false;
}

QString TSummaryInfo::CheckFormula() {
    parser_.reset();
    parseFailed_ = false;
    formulaError_.clear();
    // A plain fact or an empty formula has nothing to check and returns an empty error.
    if (!IsUserFact() || formula_.isEmpty())
        return QString();
    try {
        parser_ = std::make_unique<TFormulaParser>(formula_, this, ViewModel);
    } catch (const EParseError& e) {
        // Only parse errors are caught. Their message becomes the result, and parseFailed_ blocks
        // further attempts in CalcValue.
        parseFailed_ = true;
        formulaError_ = e.message();
    }
    return formulaError_;
}

void TSummaryInfo::Assign(const TSummaryInfo& source) {
    if (&source == this)
        return;
    // Everything but the owning collection is copied. The parser is reset, so the next CalcValue
    // parses the copied formula anew.
    formula_ = source.formula_;
    FieldName = source.FieldName;
    displayName_ = source.displayName_;
    State = source.State;
    Id = source.Id;
    DimensionMapIndex = source.DimensionMapIndex;
    ViewModel = source.ViewModel;
    for (int i = 0; i < kFunctionCount; ++i)
        functions_[size_t(i)].Assign(source.functions_[size_t(i)]);
    parser_.reset();
}

void TSummaryInfo::WriteToStream(TChunkWriter& w) const {
    w.writeInt32(kFactOpener);
    w.writeInt32(kFactHead);
    writeText(w, FieldName, [this] { return QStringLiteral("Поле ") + QuotedName(FieldName); });
    writeText(w, displayName_, [this] {
        return QStringLiteral("Название %1 поля %2").arg(QuotedName(displayName_), QuotedName(FieldName));
    });
    writeText(w, formula_, [this] {
        return QStringLiteral("Формула %1 показателя %2").arg(QuotedName(formula_), QuotedName(displayName_));
    });
    // The head has no size: three texts, the user flag, State, Id and DimensionMapIndex follow the
    // tag directly, in the order ReadFromStream takes them.
    w.writeByte(IsUserFact() ? 1 : 0);
    w.writeInt32(State);
    w.writeInt32(Id);
    w.writeInt32(DimensionMapIndex);
    for (int i = 0; i < kFunctionCount; ++i) {
        w.writeInt32(kFactFunction);
        w.writeInt32(i);
        const qint64 at = w.pos();
        w.writeInt32(0);
        w.writeInt32(1);
        functions_[size_t(i)].WriteToStream(w);
        w.endItem(at);
    }
    w.writeInt32(kFactCloser);
}

void TSummaryInfo::ReadFromStream(TChunkReader& r) {
    // Functions absent from the stream keep their defaults. State is not read back and keeps its
    // current value.
    functions_ = {};
    r.readObject(kFactOpener, kFactCloser, [&](qint32 tag) {
        switch (tag) {
        case kFactHead:
            FieldName = readText(r);
            displayName_ = readText(r);
            formula_ = readText(r);
            r.readByte();   // user-fact flag: follows from DimensionMapIndex
            r.readInt32();  // summary index: the link is made again on load
            Id = r.readInt32();
            DimensionMapIndex = r.readInt32();
            return true;
        case kFactFunction:
            readIndexedItem(r, kFunctionCount, [&](int i) {
                TFunctionInfo f;
                r.nestedPayload([&] { f.ReadFromStream(r); });
                functions_[size_t(i)].Assign(f);
            });
            return true;
        default: return false;
        }
    });
    parser_.reset();
}

// ---- collection ---------------------------------------------------------------

TSummaryInfo* TSummarySettings::GetItem(int index) const {
    if (index < 0 || index >= Count())
        ArrayIndexError(index);
    return items_[size_t(index)].get();
}

int TSummarySettings::IndexOf(const TSummaryInfo* item) const {
    for (int i = 0; i < Count(); ++i)
        if (items_[size_t(i)].get() == item)
            return i;
    return -1;
}

TSummaryInfo* TSummarySettings::Add() {
    items_.push_back(std::make_unique<TSummaryInfo>(this));
    items_.back()->ViewModel = ViewModel;
    return items_.back().get();
}

TSummaryInfo* TSummarySettings::AddSummary(const QString& name, const QString& formula) {
    TSummaryInfo* item = Add();
    item->FieldName = name;
    item->SetDisplayName(name);
    item->formula_ = formula;
    item->SetDefaultSwitches();
    // The new item's Id is its position, as Renumber would give it.
    item->Id = Count() - 1;
    if (ViewModel)
        ViewModel->SummariesChanged(true);
    return item;
}

void TSummarySettings::Delete(int index) {
    if (index < 0 || index >= Count())
        ArrayIndexError(index);
    // Parsed formulas may refer to the item being freed.
    DropParsers();
    items_.erase(items_.begin() + index);
}

void TSummarySettings::Clear() {
    DropParsers();
    items_.clear();
}

TSummaryInfo* TSummarySettings::FindByFieldName(const QString& name) const {
    for (const auto& item : items_)
        if (item->FieldName.compare(name, Qt::CaseInsensitive) == 0)
            return item.get();
    return nullptr;
}

TSummaryInfo* TSummarySettings::FindById(int id) const {
    for (const auto& item : items_)
        if (item->Id == id)
            return item.get();
    return nullptr;
}

void TSummarySettings::Assign(const TSummarySettings& source) {
    if (&source == this)
        return;
    // Items are recreated only when the counts differ; otherwise each existing item is overwritten
    // by the one at the same position.
    if (source.Count() != Count()) {
        Clear();
        for (int i = 0; i < source.Count(); ++i)
            Add();
    }
    for (int i = 0; i < Count(); ++i)
        items_[size_t(i)]->Assign(*source.items_[size_t(i)]);
}

void TSummarySettings::CopyTo(TSummarySettings& target, bool& changed) const {
    changed = false;
    // Own items with Id kNone are appended to the target, and those whose Id the target holds
    // overwrite that item. An Id missing from the target only marks a change.
    for (const auto& own : items_) {
        if (own->Id == kNone) {
            target.Add()->Assign(*own);
            changed = true;
        } else if (TSummaryInfo* t = target.FindById(own->Id)) {
            t->Assign(*own);
        } else {
            changed = true;
        }
    }
    // The loop runs backwards, so a deletion does not shift items yet to be checked. For example,
    // own ids 0 and kNone against target ids 0 and 1 update item 0, append the new item, delete 1
    // and renumber the result to 0 and 1.
    for (int i = target.Count() - 1; i >= 0; --i) {
        const int id = target.items_[size_t(i)]->Id;
        if (id == kNone || FindById(id))
            continue;
        target.Delete(i);
        changed = true;
    }
    if (changed)
        target.Renumber();
    // Target parsers are dropped whether or not anything changed, so each formula is parsed again
    // on next use.
    target.DropParsers();
}

void TSummarySettings::CopySwitchesByFieldName(const TSummarySettings& source) {
    for (const auto& s : source.items_) {
        // Items are matched by field name without regard to case, and source items with no match
        // are skipped. Id and State of the matched item are kept.
        TSummaryInfo* own = FindByFieldName(s->FieldName);
        if (!own)
            continue;
        own->formula_ = s->formula_;
        own->displayName_ = s->displayName_;
        for (int i = 0; i < kFunctionCount; ++i)
            own->functions_[size_t(i)].Assign(s->functions_[size_t(i)]);
        own->parser_.reset();
    }
}

void TSummarySettings::Renumber() {
    for (int i = 0; i < Count(); ++i)
        items_[size_t(i)]->Id = i;
}

QString TSummarySettings::FormulaErrors() {
    QStringList lines;
    for (const auto& item : items_) {
        // CheckFormula rebuilds every item's parser as it checks. Facts without an error add no
        // line, so no errors give an empty text.
        const QString error = item->CheckFormula();
        if (!error.isEmpty())
            lines << QStringLiteral("Формула факта \"%1\": %2").arg(item->DisplayName(), error);
    }
    return lines.join(QStringLiteral("\r\n"));
}

void TSummarySettings::DropParsers() {
    for (const auto& item : items_)
        item->DropParser();
}

void TSummarySettings::WriteToStream(TChunkWriter& w) const {
    w.writeInt32(kSettingsOpener);
    for (const auto& item : items_)
        w.nestedItem(kSettingsFact, true, [&item](TChunkWriter& o) { item->WriteToStream(o); });
    w.writeInt32(kSettingsCloser);
}

void TSummarySettings::ReadFromStream(TChunkReader& r) {
    Clear();
    r.readObject(kSettingsOpener, kSettingsCloser, [&](qint32 tag) {
        if (tag != kSettingsFact)
            return false;
        auto item = std::make_unique<TSummaryInfo>(this);
        // An absent fact is dropped without failure, unlike a saved view.
        if (r.nestedPayload([&] { item->ReadFromStream(r); })) {
            item->ViewModel = ViewModel;
            items_.push_back(std::move(item));
        }
        return true;
    });
}

}  // namespace tamsel::olap
