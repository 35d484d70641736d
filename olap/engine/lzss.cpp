// LZSS coder. Design notes:
//
// The match finder keeps, for every window position, a node of one of 256
// binary search trees (one per first byte, hung below the right link of a
// root entry 4097 + byte). Node indices are window positions; 4096 (kNil)
// stands for "no node", and entry 4096 of every array exists so that writes
// made through a kNil link land somewhere harmless. A node's key is the 18
// bytes starting at its position; the 17 bytes behind the ring mirror its
// first 17, so a comparison never wraps.
//
// Every operation allocates its own work area, so nothing survives between
// calls and a failure leaves no state behind.
#include "olap/engine/lzss.h"

#include "base/systemreason.h"
#include "olap/engine/cubeerrors.h"

#include <QBuffer>
#include <array>
#include <cstring>
#include <memory>

namespace tamsel::olap {

namespace {

constexpr int kN = 4096;           // window size
constexpr int kF = 18;             // longest match
constexpr int kThreshold = 2;      // longest match still sent as literals
constexpr int kNil = kN;           // no node
constexpr int kStart = kN - kF;    // first write position: 4078
constexpr int kSplayDepth = 30;    // insertion path length that triggers a splay
constexpr qint64 kBlock = 65536;   // input and output block size

// Buffered byte input over a device: end of input only when a read returns
// 0; a read error raises.
class ByteSource {
public:
    explicit ByteSource(QIODevice& device) : device_(device), buffer_(size_t(kBlock)) {}
    // The next byte, or -1 at the end of the input.
    int get() {
        if (pos_ == len_) {
            const qint64 n = device_.read(buffer_.data(), kBlock);
            if (n < 0)
                throw Exception(
                    QStringLiteral("Ошибка чтения потока: %1").arg(base::SystemReason(device_.errorString())));
            if (n == 0)
                return -1;
            pos_ = 0;
            len_ = n;
        }
        return static_cast<unsigned char>(buffer_[size_t(pos_++)]);
    }

private:
    QIODevice& device_;
    std::vector<char> buffer_;
    qint64 pos_ = 0;
    qint64 len_ = 0;
};

// Buffered byte output: blocks of 65536 bytes and a final rest; a short or
// failed write raises.
class ByteSink {
public:
    explicit ByteSink(QIODevice& device) : device_(device), buffer_(size_t(kBlock)) {}
    void put(unsigned char c) {
        buffer_[size_t(len_++)] = char(c);
        if (len_ == kBlock)
            flush();
    }
    void put(const unsigned char* bytes, int n) {
        for (int i = 0; i < n; ++i)
            put(bytes[i]);
    }
    void flush() {
        qint64 done = 0;
        while (done < len_) {
            const qint64 n = device_.write(buffer_.data() + done, len_ - done);
            if (n <= 0)
                throw Exception(
                    QStringLiteral("Ошибка записи потока: %1").arg(base::SystemReason(device_.errorString())));
            done += n;
        }
        len_ = 0;
    }

private:
    QIODevice& device_;
    std::vector<char> buffer_;
    qint64 len_ = 0;
};

// The encoder's work area and match finder.
struct Encoder {
    std::array<unsigned char, kN + kF - 1> ring{};  // 4113 bytes
    std::array<int, kN + 1> left{};                 // left child per node
    std::array<int, kN + 257> right{};              // right child per node, then the 256 roots
    std::array<int, kN + 1> parent{};               // parent per node (a root index for a top node)
    int matchPosition = 0;
    int matchLength = 0;
    int depth = 0;
    // Test aid: verify a tree's order after every splay.
    bool checkOrder = false;
    bool orderKept = true;

    Encoder() {
        parent.fill(kNil);
        for (int i = kN + 1; i <= kN + 256; ++i)
            right[size_t(i)] = kNil;
    }

    static bool isRoot(int node) { return node > kN; }

    // Points the link of `above` that leads to `from` at `to` (right link
    // checked first; a root only has its right link).
    void relink(int above, int from, int to) {
        if (isRoot(above) || right[size_t(above)] == from)
            right[size_t(above)] = to;
        else
            left[size_t(above)] = to;
    }

    void insert(int r) {
        const unsigned char* key = &ring[size_t(r)];
        int p = kN + 1 + key[0];
        int cmp = 1;
        matchLength = 0;
        depth = 0;
        left[size_t(r)] = right[size_t(r)] = kNil;
        for (;;) {
            ++depth;
            if (cmp >= 0) {
                if (right[size_t(p)] == kNil) {
                    right[size_t(p)] = r;
                    parent[size_t(r)] = p;
                    break;
                }
                p = right[size_t(p)];
            } else {
                if (left[size_t(p)] == kNil) {
                    left[size_t(p)] = r;
                    parent[size_t(r)] = p;
                    break;
                }
                p = left[size_t(p)];
            }
            int i = 1;
            cmp = 0;
            for (; i < kF; ++i) {
                cmp = int(key[i]) - int(ring[size_t(p + i)]);
                if (cmp != 0)
                    break;
            }
            if (i > matchLength) {
                matchPosition = p;
                matchLength = i;
                if (i >= kF) {
                    // The new string equals p's: r takes p's place.
                    parent[size_t(r)] = parent[size_t(p)];
                    left[size_t(r)] = left[size_t(p)];
                    right[size_t(r)] = right[size_t(p)];
                    parent[size_t(left[size_t(p)])] = r;
                    parent[size_t(right[size_t(p)])] = r;
                    relink(parent[size_t(p)], p, r);
                    parent[size_t(p)] = kNil;
                    break;
                }
            }
        }
        if (depth >= kSplayDepth)
            splay(r);
    }

    void remove(int p) {
        if (parent[size_t(p)] == kNil)
            return;
        int q;
        if (right[size_t(p)] == kNil) {
            q = left[size_t(p)];
        } else if (left[size_t(p)] == kNil) {
            q = right[size_t(p)];
        } else {
            q = left[size_t(p)];
            if (right[size_t(q)] != kNil) {
                do {
                    q = right[size_t(q)];
                } while (right[size_t(q)] != kNil);
                right[size_t(parent[size_t(q)])] = left[size_t(q)];
                parent[size_t(left[size_t(q)])] = parent[size_t(q)];
                left[size_t(q)] = left[size_t(p)];
                parent[size_t(left[size_t(p)])] = q;
            }
            right[size_t(q)] = right[size_t(p)];
            parent[size_t(right[size_t(p)])] = q;
        }
        parent[size_t(q)] = parent[size_t(p)];
        relink(parent[size_t(p)], p, q);
        parent[size_t(p)] = kNil;
    }

    // Moves x up until it hangs directly below its tree's root entry. Every
    // step keeps the in-order sequence of the tree (so later searches still
    // find the longest match along their path).
    void splay(int x) {
        for (;;) {
            const int p = parent[size_t(x)];
            if (isRoot(p)) {
                if (checkOrder)
                    verifyOrder(p);
                return;
            }
            const int g = parent[size_t(p)];
            const bool xLeft = left[size_t(p)] == x;
            if (isRoot(g)) {
                rotateUp(x, p, xLeft);
                right[size_t(g)] = x;
                parent[size_t(x)] = g;
                if (checkOrder)
                    verifyOrder(g);
                return;
            }
            const int gg = parent[size_t(g)];
            const bool pLeft = left[size_t(g)] == p;
            if (xLeft == pLeft) {
                // zig-zig: p over g, then x over p.
                rotateUp(p, g, pLeft);
                rotateUp(x, p, xLeft);
            } else if (pLeft) {
                // zig-zag, p left of g and x right of p: x gets p left, g right.
                right[size_t(p)] = left[size_t(x)];
                parent[size_t(left[size_t(x)])] = p;
                left[size_t(g)] = right[size_t(x)];
                parent[size_t(right[size_t(x)])] = g;
                left[size_t(x)] = p;
                right[size_t(x)] = g;
                parent[size_t(p)] = x;
                parent[size_t(g)] = x;
            } else {
                // zig-zag, p right of g and x left of p: x gets g left, p right.
                left[size_t(p)] = right[size_t(x)];
                parent[size_t(right[size_t(x)])] = p;
                right[size_t(g)] = left[size_t(x)];
                parent[size_t(left[size_t(x)])] = g;
                right[size_t(x)] = p;
                left[size_t(x)] = g;
                parent[size_t(p)] = x;
                parent[size_t(g)] = x;
            }
            relink(gg, g, x);
            parent[size_t(x)] = gg;
        }
    }

    // The keys of a tree must ascend in order (they are distinct: an equal
    // string replaces the node that held it).
    void verifyOrder(int root) {
        std::vector<int> stack;
        int node = right[size_t(root)];
        int previous = -1;
        while (node != kNil || !stack.empty()) {
            while (node != kNil) {
                stack.push_back(node);
                node = left[size_t(node)];
            }
            node = stack.back();
            stack.pop_back();
            if (previous >= 0 && std::memcmp(&ring[size_t(previous)], &ring[size_t(node)], kF) >= 0)
                orderKept = false;
            previous = node;
            node = right[size_t(node)];
        }
    }

    // Rotates child c above its parent p (c is p's left child when cLeft);
    // the caller fixes the link from p's former parent to c.
    void rotateUp(int c, int p, bool cLeft) {
        if (cLeft) {
            left[size_t(p)] = right[size_t(c)];
            parent[size_t(right[size_t(c)])] = p;
            right[size_t(c)] = p;
        } else {
            right[size_t(p)] = left[size_t(c)];
            parent[size_t(left[size_t(c)])] = p;
            left[size_t(c)] = p;
        }
        parent[size_t(p)] = c;
    }

    void run(ByteSource& in, ByteSink& out) {
        unsigned char group[17] = {0};
        int groupLength = 1;
        unsigned char mask = 1;
        int s = 0;
        int r = kStart;
        int len = 0;
        for (; len < kF; ++len) {
            const int c = in.get();
            if (c < 0)
                break;
            ring[size_t(r + len)] = static_cast<unsigned char>(c);
        }
        if (len == 0)
            return;
        for (int i = 1; i <= kF; ++i)
            insert(r - i);
        insert(r);
        do {
            if (matchLength > len)
                matchLength = len;
            if (matchLength <= kThreshold) {
                matchLength = 1;
                group[0] |= mask;
                group[groupLength++] = ring[size_t(r)];
            } else {
                group[groupLength++] = static_cast<unsigned char>(matchPosition & 0xFF);
                group[groupLength++] =
                    static_cast<unsigned char>(((matchPosition >> 8) << 4) | (matchLength - (kThreshold + 1)));
            }
            mask = static_cast<unsigned char>(mask << 1);
            if (mask == 0) {
                out.put(group, groupLength);
                group[0] = 0;
                groupLength = 1;
                mask = 1;
            }
            const int last = matchLength;
            int i = 0;
            for (; i < last; ++i) {
                const int c = in.get();
                if (c < 0)
                    break;
                remove(s);
                ring[size_t(s)] = static_cast<unsigned char>(c);
                if (s < kF - 1)
                    ring[size_t(s + kN)] = static_cast<unsigned char>(c);
                s = (s + 1) & (kN - 1);
                r = (r + 1) & (kN - 1);
                insert(r);
            }
            while (i < last) {
                ++i;
                remove(s);
                s = (s + 1) & (kN - 1);
                r = (r + 1) & (kN - 1);
                if (--len != 0)
                    insert(r);
            }
        } while (len > 0);
        // The last group is written even when it holds no item.
        out.put(group, groupLength);
    }
};

}  // namespace

namespace {

void compress(QIODevice& input, QIODevice& output, bool checkOrder, bool* orderKept) {
    auto encoder = std::make_unique<Encoder>();
    encoder->checkOrder = checkOrder;
    ByteSource in(input);
    ByteSink out(output);
    encoder->run(in, out);
    out.flush();
    if (orderKept)
        *orderKept = encoder->orderKept;
}

QByteArray compressBytes(const QByteArray& plain, bool checkOrder, bool* orderKept) {
    QByteArray source = plain;
    QBuffer in(&source);
    in.open(QIODevice::ReadOnly);
    QByteArray packed;
    QBuffer out(&packed);
    out.open(QIODevice::WriteOnly);
    compress(in, out, checkOrder, orderKept);
    return packed;
}

}  // namespace

void CompressStream(QIODevice& input, QIODevice& output) { compress(input, output, false, nullptr); }

void DecompressStream(QIODevice& input, QIODevice& output) {
    std::array<unsigned char, kN + kF - 1> ring{};
    ByteSource in(input);
    ByteSink out(output);
    int r = kStart;
    unsigned flags = 0;
    for (;;) {
        flags >>= 1;
        if ((flags & 0xFF00) == 0) {
            const int c = in.get();
            if (c < 0)
                break;
            flags = 0xFF00u | unsigned(c);
        }
        const int c = in.get();
        if (c < 0)
            break;
        if (flags & 1) {
            out.put(static_cast<unsigned char>(c));
            ring[size_t(r)] = static_cast<unsigned char>(c);
            r = (r + 1) & (kN - 1);
            continue;
        }
        const int d = in.get();
        if (d < 0)
            break;
        int pos = ((d & 0xF0) << 4) | c;
        const int count = (d & 0x0F) + kThreshold + 1;
        for (int k = 0; k < count; ++k) {
            const unsigned char b = ring[size_t(pos & (kN - 1))];
            out.put(b);
            ring[size_t(r)] = b;
            r = (r + 1) & (kN - 1);
            ++pos;
        }
    }
    out.flush();
}

bool CompressKeepsTreeOrder(const QByteArray& plain) {
    bool kept = false;
    compressBytes(plain, true, &kept);
    return kept;
}

QByteArray CompressBytes(const QByteArray& plain) { return compressBytes(plain, false, nullptr); }

QByteArray DecompressBytes(const QByteArray& packed) {
    QByteArray source = packed;
    QBuffer in(&source);
    in.open(QIODevice::ReadOnly);
    QByteArray plain;
    QBuffer out(&plain);
    out.open(QIODevice::WriteOnly);
    DecompressStream(in, out);
    return plain;
}

}  // namespace tamsel::olap
