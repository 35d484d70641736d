// The facts of a pivot view and what it shows of each: per fact the eleven
// aggregate functions, per function the nine sub-functions, and per
// sub-function whether its data column is shown, its number format and its
// alignment.
//
// A fact is either a computed fact of the cube (linked to the view totals
// of that fact through State, the fact's index in the cube's fact list) or
// a user fact (DimensionMapIndex = kNone) whose value is a formula over the
// other facts. The view model owns one TSummarySettings and keeps it in
// line with the cube (TGridInfo::SyncFactsWithDimensionMap and
// LoadFactsFromCube); the facts dialog edits a copy and writes it back with
// CopyTo.
#pragma once

#include "olap/engine/chunkstream.h"
#include "olap/engine/cubenames.h"
#include "olap/engine/dimension.h"

#include <QString>
#include <array>
#include <memory>
#include <vector>

namespace tamsel::olap {

class TGridInfo;
class TSummarySettings;
class TFormulaParser;

enum TAlignment : quint8 { taLeftJustify = 0, taRightJustify = 1, taCenter = 2 };

// One data column's switches: shown or not, number format, alignment.
class TSubFunctionInfo {
public:
    bool Visible = false;
    QString FormatString = QStringLiteral("0.00");
    quint8 Alignment = taRightJustify;

    void Assign(const TSubFunctionInfo& source);

    // The sub-function object of the cube file (opener 0x19000).
    void WriteToStream(TChunkWriter& w) const;
    void ReadFromStream(TChunkReader& r);
};

class TFunctionInfo {
public:
    // EArrayError for an index outside 0 .. 8.
    TSubFunctionInfo& SubFunction(int index);
    const TSubFunctionInfo& SubFunction(int index) const;
    // Assigns the value's switches into the existing item; null does nothing.
    void SetSubFunction(int index, const TSubFunctionInfo* value);
    // True when any of the nine sub-functions is shown.
    bool Visible() const;
    // True shows the value sub-function; false hides all nine.
    void SetVisible(bool value);
    void Assign(const TFunctionInfo& source);

    // The function object of the cube file (opener 0x1A000).
    void WriteToStream(TChunkWriter& w) const;
    void ReadFromStream(TChunkReader& r);

private:
    std::array<TSubFunctionInfo, kSubFunctionCount> subs_;
};

class TSummaryInfo {
public:
    explicit TSummaryInfo(TSummarySettings* collection);
    ~TSummaryInfo();
    TSummaryInfo(const TSummaryInfo&) = delete;
    TSummaryInfo& operator=(const TSummaryInfo&) = delete;

    // Name of the cube fact (its source field) or the name given to a user fact.
    QString FieldName;
    // Position of the fact in the cube's dimension map; kNone: a user fact.
    int DimensionMapIndex = kNone;
    // Index of the computed fact whose view totals this fact shows; -1 for
    // a user fact and while the setting is unlinked.
    int State = -1;
    // Matches copies (the facts dialog); kNone until numbered.
    int Id = kNone;
    TGridInfo* ViewModel = nullptr;

    QString DisplayName() const { return displayName_; }
    void SetDisplayName(const QString& text) { displayName_ = text; }
    QString Formula() const { return formula_; }
    // Stores the text without surrounding blanks and control characters.
    void SetFormula(const QString& text);
    bool IsUserFact() const { return DimensionMapIndex == kNone; }

    // EArrayError for an index outside 0 .. 10.
    TFunctionInfo& Function(int index);
    const TFunctionInfo& Function(int index) const;
    void SetFunction(int index, const TFunctionInfo* value);
    // True when any function is shown.
    bool Visible() const;
    // True shows the value of the sum; false hides every function.
    void SetVisible(bool value);
    // The switches of a fact new to a view: only the value of the sum is
    // shown; percentages get the format 0.0"%", counts and places "0",
    // everything else "0.00".
    void SetDefaultSwitches();

    // The value of the fact for a member vector of the view and an
    // aggregate function: a user fact evaluates its formula (false when the
    // formula is empty or malformed, when an operand has no value or the
    // arithmetic fails), a computed fact asks the view totals. False when
    // the cell is empty. A malformed formula leaves its error in
    // FormulaError and is not parsed again until it or the view changes.
    bool CalcValue(const std::vector<int>& members, int function, double& value);
    // Forgets the parsed formula (it refers to other facts by address).
    void DropParser();
    // A user fact's formula parsed over the view's facts as they are now:
    // "" when it parses (or is empty), else the parser's message.
    QString CheckFormula();
    // The message of the last failed parse ("" when the last one worked).
    const QString& FormulaError() const { return formulaError_; }

    // Copies formula, names, State, Id, DimensionMapIndex, ViewModel and
    // all switches; the parsed formula is not shared.
    void Assign(const TSummaryInfo& source);

    // The fact object of the cube file (opener 0x18000).
    void WriteToStream(TChunkWriter& w) const;
    void ReadFromStream(TChunkReader& r);

private:
    [[maybe_unused]] TSummarySettings* collection_;
    QString displayName_;
    QString formula_;
    std::array<TFunctionInfo, kFunctionCount> functions_;
    std::unique_ptr<TFormulaParser> parser_;
    QString formulaError_;
    bool parseFailed_ = false;  // the formula was refused since the last DropParser
    bool evaluating_ = false;  // guards formulas that refer to each other

    friend class TSummarySettings;
};

class TSummarySettings {
public:
    explicit TSummarySettings(TGridInfo* viewModel = nullptr) : ViewModel(viewModel) {}

    TGridInfo* ViewModel;

    int Count() const { return int(items_.size()); }
    // EArrayError for an index out of range.
    TSummaryInfo* GetItem(int index) const;
    int IndexOf(const TSummaryInfo* item) const;
    // Appends a new item (default switches off) owned by this collection.
    TSummaryInfo* Add();
    // Appends a user fact (name as field and display name, the formula as
    // given, default switches, Id = its position) and tells the view model
    // that its facts changed.
    TSummaryInfo* AddSummary(const QString& name, const QString& formula);
    void Delete(int index);
    void Clear();
    // First item whose FieldName equals name without regard to case; null.
    TSummaryInfo* FindByFieldName(const QString& name) const;
    TSummaryInfo* FindById(int id) const;

    // Makes this collection a copy of the source: refilled when the counts
    // differ, then item by item formula, names, State, Id,
    // DimensionMapIndex, ViewModel and every switch.
    void Assign(const TSummarySettings& source);
    // Writes an edited copy back onto target: items added in the copy (Id
    // kNone) are appended, the others assigned to the target item of the
    // same Id, target items the copy no longer has are freed. Changed tells
    // whether the set of facts changed; then the target's ids are
    // renumbered 0 .. n - 1.
    void CopyTo(TSummarySettings& target, bool& changed) const;
    // For every source item, the item of the same field name (without regard
    // to case) takes its formula, display name and every switch.
    void CopySwitchesByFieldName(const TSummarySettings& source);
    // Every item's Id becomes its position.
    void Renumber();
    void DropParsers();
    // Every user fact whose formula does not parse over the view's facts as
    // they are now, one line each: "Формула факта "name": " + the parser's
    // message; "" when every formula parses.
    QString FormulaErrors();

    // The fact settings object of the cube file (opener 0x17000).
    void WriteToStream(TChunkWriter& w) const;
    void ReadFromStream(TChunkReader& r);

private:
    std::vector<std::unique_ptr<TSummaryInfo>> items_;
};

}  // namespace tamsel::olap
