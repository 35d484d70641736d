// The texts a prepared report shows, for tests that compare what a report
// printed with what it should.
#pragma once

#include "platform/report/repprepared.h"
#include "platform/report/repviews.h"

#include <QStringList>

namespace tamsel::test {

// The texts of the report's memos, page by page in the order they were
// placed; with onlyVisible, those of the memos hidden at print time left out.
inline QStringList MemoTexts(const report::TRepPreparedReport& pages, bool onlyVisible = false) {
    QStringList out;
    for (const auto& p : pages.Pages)
        for (const auto& v : p->Objects)
            if (v->Kind() == report::TRepViewKind::Memo && (!onlyVisible || v->Visible))
                out << static_cast<const report::TRepMemoView&>(*v).Text;
    return out;
}

} // namespace tamsel::test
