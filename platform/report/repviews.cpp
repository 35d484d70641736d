/*
 * Maps view kinds to the element names of the report document and back through one table, and
 * creates an empty view of each kind. It also spells frame bits as words and decodes picture data
 * lazily; the decoded image lives in a shared block that copies made by Clone carry along.
 */
#include "platform/report/repviews.h"

namespace tamsel::report {

TRepView::~TRepView() = default;

// The order of the words is fixed whatever the bit values: frBottom | frLeft (6) gives "left
// bottom", and frAll gives all four words.
QString FrameSidesText(int sides) {
    QStringList parts;
    if (sides & frLeft) parts << QStringLiteral("left");
    if (sides & frTop) parts << QStringLiteral("top");
    if (sides & frRight) parts << QStringLiteral("right");
    if (sides & frBottom) parts << QStringLiteral("bottom");
    return parts.join(QLatin1Char(' '));
}

QImage TRepPictureView::Image() const {
    // The cache stands while the held bytes are the same buffer or compare equal. A first call or
    // a changed ImageData decodes again and replaces the pointer, so other copies keep the block
    // they already hold.
    if (!decoded_ || !(decoded_->source.isSharedWith(ImageData) || decoded_->source == ImageData)) {
        QImage img;
        if (!ImageData.isEmpty())
            img.loadFromData(ImageData);
        decoded_ = std::make_shared<const Decoded>(Decoded{ImageData, img});
    }
    return decoded_->image;
}

namespace {
struct KindName {
    TRepViewKind kind;
    const char* name;
};
constexpr KindName kKinds[] = {{TRepViewKind::Memo, "memo"},
                               {TRepViewKind::Line, "line"},
                               {TRepViewKind::Rect, "rect"},
                               {TRepViewKind::Picture, "picture"},
                               {TRepViewKind::CheckBox, "checkbox"}};
} // namespace

QString ViewKindName(TRepViewKind kind) {
    for (const KindName& k : kKinds)
        if (k.kind == kind)
            return QLatin1String(k.name);
    return QString();
}

bool ViewKindFromName(const QString& name, TRepViewKind& kind) {
    for (const KindName& k : kKinds)
        if (name == QLatin1String(k.name)) {
            kind = k.kind;
            return true;
        }
    return false;
}

std::unique_ptr<TRepView> NewView(TRepViewKind kind) {
    switch (kind) {
    case TRepViewKind::Memo: return std::make_unique<TRepMemoView>();
    case TRepViewKind::Line: return std::make_unique<TRepLineView>();
    case TRepViewKind::Rect: return std::make_unique<TRepRectView>();
    case TRepViewKind::Picture: return std::make_unique<TRepPictureView>();
    case TRepViewKind::CheckBox: return std::make_unique<TRepCheckBoxView>();
    }
    return nullptr;
}

} // namespace tamsel::report
