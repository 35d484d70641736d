// The in-memory spreadsheet that report exports fill and the workbook
// writer serialises.
//
// A workbook owns its worksheets; a worksheet owns rectangular ranges (one
// cell or a merged block, each with one value and one format), row and
// column entries and a page set-up. Rows and columns are 0-based.
//
// Invariant: the ranges of a sheet never share a cell. Adding a range frees
// every range it touches, so a reference to a range stays valid only until a
// later AddRange (or Range that adds) overlaps it.
//
// Exports make every cell of a page grid a range, so a sheet easily holds a
// million of them: exact look-up and the overlap search go through an index
// (xlsrangeindex.h) and never walk the range list.
//
// Colours are 32-bit colour values: RGB in the low 24 bits with red in the
// low byte, or a system colour (high bit set, its number in the low bits).
//
// The model knows nothing about the file format; the writer checks what does
// not fit into a file (xlswriter.h).
#pragma once

#include <QString>
#include <QVariant>
#include <array>
#include <deque>
#include <memory>
#include <unordered_map>
#include <vector>

namespace tamsel::reports::xls {

using TColor = quint32;
constexpr TColor clBlack = 0x000000;
constexpr TColor clWhite = 0xFFFFFF;
constexpr TColor clSystemColorFlag = 0x80000000;
constexpr TColor clWindowText = clSystemColorFlag | 8;

// A cell font. Size is in points; Charset and Pitch are the values of a
// logical font (1 = default character set, 0 = default pitch).
struct TXLSFont {
    enum : quint8 { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };

    QString Name = QStringLiteral("Arial");
    int Size = 10;
    TColor Color = clBlack;
    quint8 Style = 0; // fs* flags
    quint8 Charset = 1;
    quint8 Pitch = 0;

    bool operator==(const TXLSFont&) const = default;
};

// One border line: a line style code 0..13 (0 none, 1 thin) and its colour.
// Weight is kept for the callers; files do not store it.
struct TXLSBorder {
    TColor Color = 0;
    quint8 LineStyle = 0;
    quint8 Weight = 0;

    bool operator==(const TXLSBorder&) const = default;
};

enum TXLSBorderIndex : int {
    DiagonalDown = 0,
    DiagonalUp = 1,
    EdgeBottom = 2,
    EdgeLeft = 3,
    EdgeRight = 4,
    EdgeTop = 5,
};

struct TXLSBorders {
    std::array<TXLSBorder, 6> Items{};

    TXLSBorder& operator[](TXLSBorderIndex i) { return Items[size_t(i)]; }
    const TXLSBorder& operator[](TXLSBorderIndex i) const { return Items[size_t(i)]; }
};

struct TXLSPageSetup {
    bool BlackAndWhite = false;
    QString CenterFooter, CenterHeader;
    bool CenterHorizontally = false;
    bool CenterVertically = false;
    bool Draft = false;
    int FirstPageNumber = 1;
    int FitToPagesTall = 1;
    int FitToPagesWide = 1;
    QString LeftFooter, LeftHeader;
    quint8 Order = 0;       // 1: left to right, then down
    quint8 Orientation = 0; // 0 portrait, 1 landscape
    quint8 PaperSize = 9;
    bool PrintGridlines = false;
    bool PrintHeadings = false;
    bool PrintNotes = false;
    QString RightFooter, RightHeader;
    double LeftMargin = 2.0, RightMargin = 2.0; // inches
    double TopMargin = 2.5, BottomMargin = 2.5;
    double FooterMargin = 0, HeaderMargin = 0;
    int Zoom = 100;
    int Copies = 0;
};

// A row entry: Height in points.
struct TXLSRow {
    explicit TXLSRow(int index) : Index(index) {}
    const int Index;
    int Height = 255;
};

// A column entry: Width in 1/256 of a character's width.
struct TXLSCol {
    explicit TXLSCol(int index) : Index(index) {}
    const int Index;
    int Width = 2048;
};

class TXLSWorkbook;
class TXLSWorksheet;

// A rectangle of cells, bounds included.
struct TXLSRect {
    int FirstCol = 0, FirstRow = 0, LastCol = 0, LastRow = 0;

    bool operator==(const TXLSRect&) const = default;
    bool Overlaps(const TXLSRect& o) const {
        return FirstCol <= o.LastCol && o.FirstCol <= LastCol && FirstRow <= o.LastRow &&
               o.FirstRow <= LastRow;
    }
    qint64 CellCount() const {
        return (qint64(LastCol) - FirstCol + 1) * (qint64(LastRow) - FirstRow + 1);
    }
    bool IsSingleCell() const { return FirstCol == LastCol && FirstRow == LastRow; }
};

// One cell or one merged block with its value and format. Created only by
// its worksheet; the bounds are fixed for the range's life.
class TXLSRange {
public:
    TXLSRange(const TXLSRange&) = delete;
    TXLSRange& operator=(const TXLSRange&) = delete;

    TXLSWorksheet* Worksheet() const { return worksheet_; }
    int FirstCol() const { return rect_.FirstCol; }
    int FirstRow() const { return rect_.FirstRow; }
    int LastCol() const { return rect_.LastCol; }
    int LastRow() const { return rect_.LastRow; }
    const TXLSRect& Rect() const { return rect_; }

    // A text (QString, or bytes read as UTF-8) is stored as a QString with
    // every CR LF pair replaced by a single LF; anything else as it is.
    void SetValue(const QVariant& value);
    const QVariant& Value() const { return value_; }
    // True for the kinds written as numbers: integers of every width and
    // floating-point values. Everything else is written as text, and so is
    // an integer with more significant digits than a spreadsheet number
    // keeps (xlscelltext.h), as its digits.
    bool IsNumeric() const { return IsNumericValue(value_); }
    static bool IsNumericValue(const QVariant& value);
    // The text a non-numeric value is written as (empty for an unassigned
    // or null value).
    QString Text() const;

    TXLSBorders Borders;
    TXLSFont Font;
    quint8 HorzAlign = 0; // 0 general, 1 left, 2 centre, 3 right, 4 fill, 5 justify, 6 across
    quint8 VertAlign = 2; // 0 top, 1 centre, 2 bottom, 3 justify
    quint8 WrapText = 0;
    quint8 Rotation = 0;  // as the cell format stores it (90: vertical text)
    QString NumberFormat; // empty: General
    quint8 FillPattern = 0; // 0 none, 17 solid
    TColor FillColor = 0;

private:
    friend class TXLSWorksheet;
    TXLSRange(TXLSWorksheet* worksheet, const TXLSRect& rect) : worksheet_(worksheet), rect_(rect) {}

    TXLSWorksheet* worksheet_;
    TXLSRect rect_;
    QVariant value_;
    size_t slot_ = 0; // position in the sheet's range storage
};

class TXLSRangeIndex;

class TXLSWorksheet {
public:
    // A sheet named by the default-name rule of its workbook (which may be
    // null; AddSheet is how a workbook gets sheets).
    explicit TXLSWorksheet(TXLSWorkbook* workbook);
    ~TXLSWorksheet();
    TXLSWorksheet(const TXLSWorksheet&) = delete;
    TXLSWorksheet& operator=(const TXLSWorksheet&) = delete;

    TXLSWorkbook* Workbook() const { return workbook_; }
    // The first 31 characters of the name, then trimmed.
    void SetName(const QString& name);
    const QString& Name() const { return name_; }
    // Position in the workbook, -1 without one.
    int SheetIndex() const;

    TXLSPageSetup PageSetup;

    // Used area: -1 each while nothing was added.
    int FirstCol() const { return firstCol_; }
    int FirstRow() const { return firstRow_; }
    int LastCol() const { return lastCol_; }
    int LastRow() const { return lastRow_; }

    // The range with exactly these bounds, else AddRange.
    TXLSRange& Range(int firstCol, int firstRow, int lastCol, int lastRow);
    TXLSRange* FindRange(int firstCol, int firstRow, int lastCol, int lastRow) const;
    // Frees every range sharing a cell with the rectangle, appends a new
    // default range and widens the used area. Negative or inverted bounds
    // throw std::invalid_argument.
    TXLSRange& AddRange(int firstCol, int firstRow, int lastCol, int lastRow);
    int RangeCount() const { return int(ranges_.size() - holes_); }
    // In creation order.
    TXLSRange& RangeAt(int i) const {
        if (holes_)
            compact();
        return *ranges_[size_t(i)];
    }

    // The entry for this row (column), appended with the default height
    // (width) and widening the used rows (columns) when there is none.
    TXLSRow& Row(int index);
    TXLSCol& Col(int index);
    int RowCount() const { return int(rows_.size()); }
    TXLSRow& RowAt(int i) { return rows_[size_t(i)]; }
    const TXLSRow& RowAt(int i) const { return rows_[size_t(i)]; }
    // The entry for this row, or null (for readers; never adds).
    const TXLSRow* FindRow(int index) const;
    int ColCount() const { return int(cols_.size()); }
    TXLSCol& ColAt(int i) { return cols_[size_t(i)]; }
    const TXLSCol& ColAt(int i) const { return cols_[size_t(i)]; }

private:
    void removeRange(TXLSRange* range);
    void compact() const;

    TXLSWorkbook* workbook_;
    QString name_;
    int firstCol_ = -1, firstRow_ = -1, lastCol_ = -1, lastRow_ = -1;
    // Creation order with null holes left by removals; compact() closes
    // them before positions are read.
    mutable std::vector<std::unique_ptr<TXLSRange>> ranges_;
    mutable size_t holes_ = 0;
    std::unique_ptr<TXLSRangeIndex> index_;
    std::vector<TXLSRange*> overlapping_; // scratch list of AddRange
    std::deque<TXLSRow> rows_;
    std::deque<TXLSCol> cols_;
    std::unordered_map<int, size_t> rowAt_, colAt_;
};

class TXLSWorkbook {
public:
    TXLSWorkbook();
    ~TXLSWorkbook();
    TXLSWorkbook(const TXLSWorkbook&) = delete;
    TXLSWorkbook& operator=(const TXLSWorkbook&) = delete;

    // The first 66 characters, trimmed. "Tesvik" after creation.
    void SetUserName(const QString& name);
    const QString& UserName() const { return userName_; }

    // Appends a sheet with the default name: "Sheet" + n for the first
    // n from SheetCount() + 1 that no sheet has (ignoring case).
    TXLSWorksheet& AddSheet();
    void Clear();
    int SheetCount() const { return int(sheets_.size()); }
    TXLSWorksheet& Sheet(int i) const { return *sheets_[size_t(i)]; }

private:
    friend class TXLSWorksheet;
    QString userName_;
    std::vector<std::unique_ptr<TXLSWorksheet>> sheets_;
};

} // namespace tamsel::reports::xls
