// The pages an export takes, from a list such as "1,3-5,8-".
//
// The list is kept as ranges clipped to the report's pages, so "1-999999999"
// costs one entry and any page number that fits an int is taken as it is.
#pragma once

#include <QString>
#include <vector>

namespace tamsel::reports::xls {

class TExportPage {
public:
    // Every page of a report without pages.
    TExportPage() = default;

    // Reads text for a report of pageCount pages: an empty text or "ALL"
    // (any case) selects every page. Otherwise the pieces between ","s are
    // read in order: "n" selects page n; "a-b" pages a to b (none when a is
    // greater); "a-" pages a to the last; a piece starting with "-" selects
    // nothing and ends the list (what follows is not read). Blanks around
    // the numbers are allowed. A piece that is not a whole number throws
    // report::ERepError naming it.
    static TExportPage Parse(const QString& text, int pageCount);

    // Empty when Parse accepts text, else its error message (for the
    // options dialog, which refuses such a list).
    static QString Problem(const QString& text);

    // Page is 1-based.
    bool PageSelected(int page) const;
    // Some page of 1..pageCount is selected.
    bool AnySelected() const;

private:
    struct Span {
        int First, Last;
    };
    bool all_ = true;
    int pageCount_ = 0;
    std::vector<Span> spans_; // within 1..pageCount_, never empty
};

} // namespace tamsel::reports::xls
