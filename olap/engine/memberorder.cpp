/*
 * Puts string members in one fixed collation order, merges texts that collate equal, and finds a
 * text by binary search. All three functions go through one shared collator, so the order
 * SortMembers produces is the order FindMember searches.
 */
#include "olap/engine/memberorder.h"

#include <QCollator>
#include <QLocale>
#include <algorithm>
#include <numeric>

namespace tamsel::olap {

namespace {

const QCollator& collator() {
    // Built once, on first use: Russian locale, case ignored, digits compared as plain characters
    // (so "10" sorts before "9"), punctuation counted.
    static const QCollator c = [] {
        QCollator k{QLocale(QLocale::Russian, QLocale::Russia)};
        k.setCaseSensitivity(Qt::CaseInsensitive);
        k.setNumericMode(false);
        k.setIgnorePunctuation(false);
        return k;
    }();
    return c;
}

}  // namespace

int CompareMembers(const QString& a, const QString& b) { return collator().compare(a, b); }

QStringList SortMembers(const QStringList& texts, std::vector<int>& slotOf) {
    const qsizetype n = texts.size();
    // One sort key per text, so the sort compares keys instead of collating the strings again on
    // every comparison.
    std::vector<QCollatorSortKey> keys;
    keys.reserve(size_t(n));
    for (const QString& t : texts)
        keys.push_back(collator().sortKey(t));
    std::vector<int> order(static_cast<size_t>(n));
    std::iota(order.begin(), order.end(), 0);
    // Stable: among equal texts the one listed first comes first and names
    // the member.
    std::stable_sort(order.begin(), order.end(),
                     [&](int a, int b) { return keys[size_t(a)].compare(keys[size_t(b)]) < 0; });
    QStringList members;
    slotOf.assign(size_t(n), -1);
    int last = -1;
    // Each run of equal keys becomes one member, spelled as the run's first text. For example,
    // texts b, A, a sort as A, a, b and give members A, b with slotOf 1, 0, 0.
    for (int i : order) {
        if (last < 0 || keys[size_t(last)].compare(keys[size_t(i)]) != 0) {
            members << texts[i];
            last = i;
        }
        slotOf[size_t(i)] = int(members.size() - 1);
    }
    return members;
}

int FindMember(const QStringList& sorted, const QString& text) {
    // On an empty list hi starts at -1, so the loop never runs and the result is -1.
    qsizetype lo = 0, hi = sorted.size() - 1;
    while (lo <= hi) {
        const qsizetype mid = (lo + hi) / 2;
        const int c = CompareMembers(sorted[mid], text);
        if (c < 0)
            lo = mid + 1;
        else if (c > 0)
            hi = mid - 1;
        else
            return int(mid);
    }
    return -1;
}

}  // namespace tamsel::olap
