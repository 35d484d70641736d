/*
 * Turns a page list text into ranges clipped to the report's pages and answers whether a page is
 * selected.
 */
#include "reports/xls/xlspagelist.h"

#include "platform/report/repcommon.h"

#include <QStringList>
#include <algorithm>

namespace tamsel::reports::xls {

namespace {

// An empty piece, as in "1,,2", also fails toInt and throws.
int wholeNumber(const QString& piece) {
    bool ok = false;
    const int n = piece.trimmed().toInt(&ok);
    if (!ok)
        throw report::ERepError(QStringLiteral("Неверный список страниц: \"%1\" не является номером страницы")
                                    .arg(piece));
    return n;
}

} // namespace

TExportPage TExportPage::Parse(const QString& text, int pageCount) {
    TExportPage list;
    // A negative page count counts as none, so nothing can be selected.
    list.pageCount_ = std::max(0, pageCount);
    if (text.isEmpty() || text.compare(QLatin1String("ALL"), Qt::CaseInsensitive) == 0)
        return list;
    list.all_ = false;
    for (const QString& piece : text.split(QLatin1Char(','))) {
        const qsizetype dash = piece.indexOf(QLatin1Char('-'));
        int first = 0, last = 0;
        if (dash < 0) {
            first = last = wholeNumber(piece);
        } else if (piece.left(dash).trimmed().isEmpty()) {
            break; // "-n" selects nothing, and nothing after it is read
        } else {
            first = wholeNumber(piece.left(dash));
            const QString rest = piece.mid(dash + 1);
            last = rest.trimmed().isEmpty() ? list.pageCount_ : wholeNumber(rest);
        }
        // "0-3" becomes 1-3; "7-9" in a five-page report gives 7 > 5 and is left out.
        first = std::max(first, 1);
        last = std::min(last, list.pageCount_);
        if (first <= last)
            list.spans_.push_back({first, last});
    }
    return list;
}

QString TExportPage::Problem(const QString& text) {
    try {
        // One page suffices to check the syntax, as clipping never throws; pieces after a leading
        // "-" piece are not read, so not checked.
        Parse(text, 1);
    } catch (const report::ERepError& e) {
        return e.message();
    }
    return QString();
}

bool TExportPage::PageSelected(int page) const {
    // Checked first, so even an all-pages list selects nothing outside 1..pageCount.
    if (page < 1 || page > pageCount_)
        return false;
    if (all_)
        return true;
    return std::any_of(spans_.begin(), spans_.end(),
                       [page](const Span& s) { return s.First <= page && page <= s.Last; });
}

bool TExportPage::AnySelected() const { return all_ ? pageCount_ > 0 : !spans_.empty(); }

} // namespace tamsel::reports::xls
