// The rows of a dataset's view, in view order.
//
// While nothing filters, sorts or deletes, the view is every stored row in
// storage order, and only its length is kept: a million-row result needs no
// list of a million row ids, and a row's position is its id. Anything that
// changes the order turns it into an explicit list.
#pragma once

#include <QtGlobal>
#include <algorithm>
#include <numeric>
#include <vector>

namespace tamsel::dataset {

class TViewRows {
public:
    int size() const { return identity_ ? count_ : int(rows_.size()); }
    bool empty() const { return size() == 0; }
    qint32 operator[](int pos) const { return identity_ ? qint32(pos) : rows_[size_t(pos)]; }

    void clear() { setIdentity(0); }
    // Rows 0..count-1 in that order.
    void setIdentity(int count) {
        identity_ = true;
        count_ = count;
        rows_ = std::vector<qint32>();
    }
    // The given order; kept as a length when it is 0..n-1.
    void assign(std::vector<qint32>&& rows) {
        for (size_t i = 0; i < rows.size(); ++i)
            if (rows[i] != qint32(i)) {
                identity_ = false;
                rows_ = std::move(rows);
                return;
            }
        setIdentity(int(rows.size()));
    }
    // The position of a row; -1 when the view does not hold it.
    int positionOf(qint64 row) const {
        if (identity_) return row >= 0 && row < count_ ? int(row) : -1;
        const auto it = std::find(rows_.begin(), rows_.end(), qint32(row));
        return it == rows_.end() ? -1 : int(it - rows_.begin());
    }
    void erase(int pos) {
        if (identity_ && pos == count_ - 1) {
            --count_;
            return;
        }
        makeExplicit();
        rows_.erase(rows_.begin() + pos);
    }
    void insert(int pos, qint32 row) {
        if (identity_ && pos == count_ && row == count_) {
            ++count_;
            return;
        }
        makeExplicit();
        rows_.insert(rows_.begin() + pos, row);
    }

private:
    void makeExplicit() {
        if (!identity_) return;
        rows_.resize(size_t(count_));
        std::iota(rows_.begin(), rows_.end(), qint32(0));
        identity_ = false;
    }

    bool identity_ = true;
    int count_ = 0;
    std::vector<qint32> rows_;
};

}  // namespace tamsel::dataset
