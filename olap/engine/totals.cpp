#include "olap/engine/totals.h"

#include <algorithm>

namespace tamsel::olap {

int TTotals::Find(qint64 key) const {
    const qint64* k = Keys.items();
    const qint64* end = k + Keys.Count();
    const qint64* at = std::lower_bound(k, end, key);
    return at != end && *at == key ? int(at - k) : -1;
}

TSummaryArray::TSummaryArray(int width) : width_(width) {}

int TSummaryArray::newNode(qint64 key) {
    nodes_.push_back({key, 0, 0, -1, -1, 1});
    sums_.resize(sums_.size() + size_t(width_), 0.0);
    return int(nodes_.size()) - 1;
}

void TSummaryArray::fix(int n) {
    Node& x = nodes_[size_t(n)];
    x.height = 1 + std::max(height(x.left), height(x.right));
}

int TSummaryArray::rotateLeft(int n) {
    const int r = nodes_[size_t(n)].right;
    nodes_[size_t(n)].right = nodes_[size_t(r)].left;
    nodes_[size_t(r)].left = n;
    fix(n);
    fix(r);
    return r;
}

int TSummaryArray::rotateRight(int n) {
    const int l = nodes_[size_t(n)].left;
    nodes_[size_t(n)].left = nodes_[size_t(l)].right;
    nodes_[size_t(l)].right = n;
    fix(n);
    fix(l);
    return l;
}

int TSummaryArray::rebalance(int n) {
    fix(n);
    const Node& x = nodes_[size_t(n)];
    const int balance = height(x.left) - height(x.right);
    if (balance > 1) {
        const Node& l = nodes_[size_t(x.left)];
        if (height(l.left) < height(l.right))
            nodes_[size_t(n)].left = rotateLeft(x.left);
        return rotateRight(n);
    }
    if (balance < -1) {
        const Node& r = nodes_[size_t(x.right)];
        if (height(r.right) < height(r.left))
            nodes_[size_t(n)].right = rotateRight(x.right);
        return rotateLeft(n);
    }
    return n;
}

void TSummaryArray::Add(qint32 count, const double* values, qint64 key) {
    int target = -1;
    if (last_ >= 0 && nodes_[size_t(last_)].key == key) {
        target = last_;
    } else {
        // Walk down, remembering the path for the rebalancing on the way up.
        path_.clear();
        int n = root_;
        while (n >= 0) {
            path_.push_back(n);
            const Node& x = nodes_[size_t(n)];
            if (key == x.key) {
                target = n;
                break;
            }
            n = key < x.key ? x.left : x.right;
        }
        if (target < 0) {
            target = newNode(key);
            if (path_.empty()) {
                root_ = target;
            } else {
                // Hang the node, then rebalance every ancestor bottom-up.
                int child = target;
                for (auto it = path_.rbegin(); it != path_.rend(); ++it) {
                    Node& p = nodes_[size_t(*it)];
                    if (nodes_[size_t(child)].key < p.key)
                        p.left = child;
                    else
                        p.right = child;
                    child = rebalance(*it);
                }
                root_ = child;
            }
        }
        last_ = target;
    }
    Node& x = nodes_[size_t(target)];
    x.count += count;
    x.adds += 1;
    double* s = &sums_[size_t(target) * size_t(width_)];
    for (int j = 0; j < width_; ++j)
        s[j] += values[j];
}

std::unique_ptr<TTotals> TSummaryArray::ToTotals(int which) const {
    auto t = std::make_unique<TTotals>();
    const int n = NodeCount();
    t->Keys.SetCount(n);
    t->Sums.SetCount(n);
    t->Counts.SetCount(n);
    qint64* keys = t->Keys.items();
    double* sums = t->Sums.items();
    qint32* counts = t->Counts.items();
    t->Keys.Sorted = true;
    t->Keys.Duplicates = dupIgnore;
    // In-order walk with an explicit stack.
    std::vector<int> stack;
    int at = 0;
    int node = root_;
    while (node >= 0 || !stack.empty()) {
        while (node >= 0) {
            stack.push_back(node);
            node = nodes_[size_t(node)].left;
        }
        node = stack.back();
        stack.pop_back();
        keys[at] = nodes_[size_t(node)].key;
        sums[at] = sums_[size_t(node) * size_t(width_) + size_t(which)];
        counts[at] = nodes_[size_t(node)].count;
        ++at;
        node = nodes_[size_t(node)].right;
    }
    return t;
}

int TTotalLines::IndexOf(quint64 mask) const {
    const auto it = std::lower_bound(masks_.begin(), masks_.end(), mask);
    return it != masks_.end() && *it == mask ? int(it - masks_.begin()) : -1;
}

int TTotalLines::Set(quint64 mask, std::unique_ptr<TTotals> line) {
    const auto it = std::lower_bound(masks_.begin(), masks_.end(), mask);
    const int index = int(it - masks_.begin());
    if (it != masks_.end() && *it == mask) {
        lines_[size_t(index)] = std::move(line);
    } else {
        masks_.insert(it, mask);
        lines_.insert(lines_.begin() + index, std::move(line));
    }
    return index;
}

void TTotalLines::Clear() {
    masks_.clear();
    lines_.clear();
}

}  // namespace tamsel::olap
