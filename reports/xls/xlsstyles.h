// Fonts, number formats, cell formats (XF) and the colour palette that the
// workbook writer derives from the ranges of a workbook.
//
// Each table hands out indices in first-use order and finds repeats through
// a hash, so collecting a million ranges costs a hash look-up each. Palette
// entries are handed out in call order: the writer asks for every font
// colour before any border or fill colour.
#pragma once

#include "reports/xls/xlstypes.h"

#include <QHash>
#include <array>
#include <unordered_map>
#include <vector>

namespace tamsel::reports::xls {

// Distinct items in first-use order, found again through a hash. Items
// repeat in runs (neighbouring cells look alike), so the last answer is
// tried first.
template <typename T, typename Hash> class TFirstUseList {
public:
    // The initial items keep their positions; repeats among them answer
    // with the first.
    explicit TFirstUseList(std::vector<T> initial) : items_(std::move(initial)) {
        for (size_t i = 0; i < items_.size(); ++i)
            positions_.try_emplace(items_[i], i);
    }
    // The item's position, appending the item when it is new.
    size_t PositionOf(const T& item) {
        if (haveLast_ && item == last_)
            return lastPosition_;
        auto [it, added] = positions_.try_emplace(item, items_.size());
        if (added)
            items_.push_back(item);
        last_ = item;
        haveLast_ = true;
        lastPosition_ = it->second;
        return lastPosition_;
    }
    const std::vector<T>& Items() const { return items_; }

private:
    std::vector<T> items_;
    std::unordered_map<T, size_t, Hash> positions_;
    T last_{};
    size_t lastPosition_ = 0;
    bool haveLast_ = false;
};

// Palette indices 8..63 over the default palette. A colour that no entry
// holds replaces the first entry that is neither a basic colour nor a colour
// asked for before (then Changed() is true); when none is left, index 8.
class TXLSPalette {
public:
    TXLSPalette();
    quint16 ColorIndex(TColor color);
    bool Changed() const { return changed_; }
    const std::array<TColor, 56>& Colors() const { return colors_; }

private:
    std::array<TColor, 56> colors_;
    std::vector<TColor> used_;
    // An answer never changes once given: the entry it names holds a used
    // colour, and used colours are never replaced.
    std::unordered_map<TColor, quint16> answered_;
    bool changed_ = false;
};

// The font list: four default fonts, then every distinct range font.
class TXLSFontTable {
public:
    TXLSFontTable();
    // The font's file index: list position + 1 (the file format has no font
    // 4, and the four defaults are alike, so position 0 answers for them).
    quint16 IndexOf(const TXLSFont& font);
    const std::vector<TXLSFont>& Fonts() const { return fonts_.Items(); }

private:
    struct FontHash {
        size_t operator()(const TXLSFont& f) const noexcept;
    };
    TFirstUseList<TXLSFont, FontHash> fonts_;
};

// Number formats: eight built-in currency formats, then custom formats
// numbered from 50 in first-use order. Formats match without regard to case.
class TXLSFormatTable {
public:
    struct Format {
        quint16 Index;
        QString Text;
    };
    TXLSFormatTable();
    // 0 (General) for an empty format.
    quint16 IndexOf(const QString& format);
    const std::vector<Format>& Formats() const { return formats_; }

private:
    std::vector<Format> formats_;
    QHash<QString, quint16> byFolded_;
    quint16 nextCustom_ = 50;
};

using TXFBody = std::array<quint8, 20>;

// The 20-byte cell format of a range with the given font and format
// indices; border and fill colours go through the palette.
TXFBody BuildXF(const TXLSRange& range, quint16 fontIndex, quint16 formatIndex,
                TXLSPalette& palette);

// Cell formats: the default cell format, then every distinct body. Index =
// list position + 15 (after the fixed style formats).
class TXLSXFTable {
public:
    static constexpr quint16 kFirstCellXF = 15;
    TXLSXFTable();
    quint16 IndexOf(const TXFBody& body);
    const std::vector<TXFBody>& Bodies() const { return bodies_.Items(); }

private:
    struct BodyHash {
        size_t operator()(const TXFBody& b) const noexcept;
    };
    TFirstUseList<TXFBody, BodyHash> bodies_;
};

} // namespace tamsel::reports::xls
