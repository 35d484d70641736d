// The visible objects of a report: memos, lines, rectangles, pictures and
// check boxes.
//
// The same classes serve a template (positions relative to their band,
// memo texts with [expression] parts) and a prepared page (positions on the
// page, texts already computed). Preparing a page copies each template
// object with Clone() and fills in its computed text; the preview can still
// change a prepared object's fill, frame, text and visibility afterwards.
#pragma once

#include "platform/report/repcommon.h"

#include <QByteArray>
#include <QImage>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <memory>

namespace tamsel::report {

struct TRepFont {
    QString Family = QStringLiteral("DejaVu Sans");
    double Size = 10; // points
    bool Bold = false;
    bool Italic = false;
    bool Underline = false;
    bool StrikeOut = false;
    QRgb Color = kBlack;
    bool operator==(const TRepFont& o) const {
        return Family == o.Family && Size == o.Size && Bold == o.Bold && Italic == o.Italic &&
               Underline == o.Underline && StrikeOut == o.StrikeOut && Color == o.Color;
    }
};

// Frame sides, as bits: the values export filters hand on unchanged.
enum TRepFrameSide : int { frRight = 1, frBottom = 2, frLeft = 4, frTop = 8, frAll = 15 };

// "left top right bottom", the sides present in that order.
QString FrameSidesText(int sides);

struct TRepFrame {
    int Sides = 0;
    QRgb Color = kBlack;
    double Width = 1; // units
};

enum class TRepHAlign { Left = 0, Right = 1, Center = 2, Justify = 3 };
enum class TRepVAlign { Top = 0, Center = 1, Bottom = 2 };

enum class TRepViewKind { Memo, Line, Rect, Picture, CheckBox };

class TRepView {
public:
    virtual ~TRepView();
    virtual TRepViewKind Kind() const = 0;
    virtual std::unique_ptr<TRepView> Clone() const = 0;

    QRectF Rect() const { return QRectF(Left, Top, Width, Height); }

    QString Name;
    double Left = 0, Top = 0, Width = 0, Height = 0;
    bool Visible = true;
    QRgb FillColor = kNoColor;
    TRepFrame Frame;

protected:
    TRepView() = default;
    TRepView(const TRepView&) = default;
    TRepView& operator=(const TRepView&) = default;
};

class TRepMemoView : public TRepView {
public:
    TRepViewKind Kind() const override { return TRepViewKind::Memo; }
    std::unique_ptr<TRepView> Clone() const override { return std::make_unique<TRepMemoView>(*this); }

    // Lines are separated by "\n".
    QString Text;
    QStringList Lines() const { return Text.split(QLatin1Char('\n')); }

    TRepFont Font;
    TRepHAlign HAlign = TRepHAlign::Left;
    TRepVAlign VAlign = TRepVAlign::Top;
    bool WordWrap = true;
    // The memo grows with its text (and its band with it) instead of
    // cutting what does not fit; on a prepared page it is drawn line by
    // line as it was measured, every line its height holds, with a mark
    // after the last one shown when its text goes on (reprender.h).
    bool Stretch = false;

    // The alignment as one number: the horizontal alignment in the low two
    // bits, the vertical one in bits 3-4 (what export filters consume).
    int AlignmentBits() const { return int(HAlign) | (int(VAlign) << 3); }
    // Flags as export filters consume them: bit 1 (value 2) is word wrap.
    int Flags() const { return WordWrap ? 2 : 0; }
};

// A straight line from (Left, Top) to (Left + Width, Top + Height).
class TRepLineView : public TRepView {
public:
    TRepViewKind Kind() const override { return TRepViewKind::Line; }
    std::unique_ptr<TRepView> Clone() const override { return std::make_unique<TRepLineView>(*this); }
    // The line's colour and width are Frame.Color and Frame.Width.
};

// A rectangle: fill colour and frame.
class TRepRectView : public TRepView {
public:
    TRepViewKind Kind() const override { return TRepViewKind::Rect; }
    std::unique_ptr<TRepView> Clone() const override { return std::make_unique<TRepRectView>(*this); }
};

class TRepPictureView : public TRepView {
public:
    TRepViewKind Kind() const override { return TRepViewKind::Picture; }
    std::unique_ptr<TRepView> Clone() const override { return std::make_unique<TRepPictureView>(*this); }

    // The picture's file bytes (PNG or JPEG). Implicitly shared, so the
    // copies on prepared pages cost nothing.
    QByteArray ImageData;
    bool Stretch = true;    // fill the rectangle ...
    bool KeepAspect = true; // ... keeping the proportions
    bool Center = true;

    // Decoded once and shared by the copies; a null image when the data
    // does not decode.
    QImage Image() const;

private:
    struct Decoded {
        QByteArray source;
        QImage image;
    };
    mutable std::shared_ptr<const Decoded> decoded_;
};

class TRepCheckBoxView : public TRepView {
public:
    TRepViewKind Kind() const override { return TRepViewKind::CheckBox; }
    std::unique_ptr<TRepView> Clone() const override { return std::make_unique<TRepCheckBoxView>(*this); }

    // In a template: the expression whose value ticks the box (true, or a
    // number other than 0). On a prepared page: Checked holds the result.
    QString Expression;
    bool Checked = false;
    QRgb CheckColor = kBlack;
};

// "memo", "line", "rect", "picture", "checkbox".
QString ViewKindName(TRepViewKind kind);
std::unique_ptr<TRepView> NewView(TRepViewKind kind);
bool ViewKindFromName(const QString& name, TRepViewKind& kind);

} // namespace tamsel::report
