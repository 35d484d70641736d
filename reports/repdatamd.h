// The report data module: created at start-up after the parameter dialog and
// destroyed in reverse order at exit.
//
// What the rest of the program uses of it: the number of the last numbered
// preview window (the logout sets it back to 0 after freeing the previews)
// and the number speller, whose scales every successful login reloads from
// the MX_STR table of the login connection.
#pragma once

#include "reports/speller.h"

#include <memory>

namespace tamsel::reports {

class TRepDataMd {
public:
    TRepDataMd();
    ~TRepDataMd();
    TRepDataMd(const TRepDataMd&) = delete;
    TRepDataMd& operator=(const TRepDataMd&) = delete;

    // The module created at start-up; null before and after.
    static TRepDataMd* Instance();

    // The number given to the last numbered preview window.
    int PreviewCounter = 0;

    // Frees and re-creates the speller, then loads its money scales from
    // "select * from MX_STR where isint=0" (SQL object "MX_SQLMoney") and its
    // integer scales from "... where isint=1" ("MX_SQLInt") on connection 0.
    // Both SQL objects are freed whatever happens; an exception (a missing
    // table, say) goes on to the caller and leaves the built-in scales.
    void LoadSpellerScales();

    // The speller reports use; never null while the module lives.
    TFormatSpeller* Speller() const { return speller_.get(); }

private:
    std::unique_ptr<TFormatSpeller> speller_;
    TRepDataMd* previous_ = nullptr;
};

} // namespace tamsel::reports
