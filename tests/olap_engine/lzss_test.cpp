// LZSS: the fixed byte layout (so files agree with any other writer of the
// format), round trips of varied inputs, truncated input and failing
// devices.
#include "olap/engine/cubeerrors.h"
#include "olap/engine/lzss.h"

#include <QBuffer>
#include <QRandomGenerator>
#include <gtest/gtest.h>

using namespace tamsel::olap;

namespace {

QByteArray bytes(std::initializer_list<int> values) {
    QByteArray b;
    for (int v : values)
        b.append(char(v));
    return b;
}

QByteArray randomBytes(int n, quint32 seed, int alphabet = 256) {
    QRandomGenerator rng(seed);
    QByteArray b(n, Qt::Uninitialized);
    for (int i = 0; i < n; ++i)
        b[i] = char(rng.bounded(alphabet));
    return b;
}

// Report lines: many strings share long beginnings and differ after them,
// which makes match-tree paths of 30 steps and more, so nodes are splayed
// (several thousand times, through every kind of rotation).
QByteArray reportText() {
    QByteArray text;
    for (int i = 0; i < 3000; ++i)
        text += QStringLiteral("Строка %1 отчёта по кубу; сумма = %2\r\n").arg(i).arg(i * 37 % 1001).toUtf8();
    return text;
}

QByteArray twoByteRuns() {
    QByteArray b;
    for (int i = 0; i < 40000; ++i)
        b.append(char('a' + (i / 7 + (i % 13 == 0 ? 1 : 0)) % 2));
    return b;
}

}  // namespace

TEST(Lzss, ExamplesAreReproducedByteForByte) {
    struct Case {
        const char* name;
        QByteArray plain;
        QByteArray packed;
    };
    const Case cases[] = {
        {"empty", QByteArray(), QByteArray()},
        {"abc", "abc", bytes({0x07, 'a', 'b', 'c'})},
        {"eight a", "aaaaaaaa", bytes({0x01, 'a', 0xEE, 0xF4})},
        {"twenty zeros", QByteArray(20, '\0'), bytes({0x06, 0xDC, 0xFF, 0x00, 0x00})},
        {"eight letters", "abcdefgh", bytes({0xFF, 'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 0x00})},
        {"nine letters", "abcdefghi", bytes({0xFF, 'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 0x01, 'i'})},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CompressBytes(c.plain).toHex(), c.packed.toHex()) << c.name;
        EXPECT_EQ(DecompressBytes(c.packed), c.plain) << c.name;
    }
}

TEST(Lzss, DecoderStopsWhereTheInputEnds) {
    // A match cut between its two bytes is dropped; what came before stays.
    EXPECT_EQ(DecompressBytes(bytes({0x01, 'a', 0xEE})), QByteArray("a"));
    // A lone flag byte decodes to nothing.
    EXPECT_EQ(DecompressBytes(bytes({0x00})), QByteArray());
    // A match one byte behind the write position repeats the last byte.
    EXPECT_EQ(DecompressBytes(bytes({0x03, 'x', 'y', 0xEF, 0xF2})), QByteArray("xyyyyyy"));
}

TEST(Lzss, RoundTripsVariedInputs) {
    const QByteArray text = reportText();
    QByteArray periodic;
    for (int i = 0; i < 100000; ++i)
        periodic.append(char((qint64(i) * i) % 3));
    const std::pair<const char*, QByteArray> inputs[] = {
        {"random", randomBytes(200000, 1)},
        {"small alphabet", randomBytes(150000, 2, 3)},
        {"text (splay heavy)", text},
        {"zeros", QByteArray(300000, '\0')},
        {"two-byte runs", twoByteRuns()},
        {"periodic", periodic},
        {"one byte", QByteArray("z")},
        {"window size", randomBytes(4096, 3, 4)},
    };
    for (const auto& [name, plain] : inputs) {
        const QByteArray packed = CompressBytes(plain);
        EXPECT_EQ(DecompressBytes(packed), plain) << name;
        // The same input always gives the same bytes.
        EXPECT_EQ(CompressBytes(plain), packed) << name;
    }
    EXPECT_LT(CompressBytes(QByteArray(300000, '\0')).size(), 300000 / 8);
    EXPECT_LT(CompressBytes(text).size(), text.size() / 2);
}

TEST(Lzss, SplayingKeepsTheOrderOfTheMatchTrees) {
    EXPECT_TRUE(CompressKeepsTreeOrder(reportText()));
}

TEST(Lzss, EveryPrefixOfACompressedStreamDecodesToAPrefixOfThePlainText) {
    const QByteArray plain = randomBytes(5000, 7, 5);
    const QByteArray packed = CompressBytes(plain);
    for (int cut = 0; cut <= packed.size(); cut += 97) {
        const QByteArray partial = DecompressBytes(packed.left(cut));
        EXPECT_TRUE(plain.startsWith(partial)) << cut;
    }
}

namespace {

// A device whose reads or writes fail after a number of bytes.
class FailingDevice : public QIODevice {
public:
    FailingDevice(qint64 readable, qint64 writable) : readable_(readable), writable_(writable) {
        open(QIODevice::ReadWrite);
    }
    bool isSequential() const override { return true; }

protected:
    qint64 readData(char* data, qint64 max) override {
        if (readable_ <= 0) {
            setErrorString(QStringLiteral("read failed"));
            return -1;
        }
        const qint64 n = std::min(max, readable_);
        std::fill(data, data + n, 'q');
        readable_ -= n;
        return n;
    }
    qint64 writeData(const char*, qint64 len) override {
        if (writable_ < len) {
            setErrorString(QStringLiteral("disk full"));
            return -1;
        }
        writable_ -= len;
        return len;
    }

private:
    qint64 readable_;
    qint64 writable_;
};

}  // namespace

TEST(Lzss, FailingReadsAndWritesRaise) {
    QByteArray sink;
    QBuffer out(&sink);
    out.open(QIODevice::WriteOnly);
    FailingDevice badInput(1000, 0);
    EXPECT_THROW(CompressStream(badInput, out), Exception);
    FailingDevice badInput2(1000, 0);
    EXPECT_THROW(DecompressStream(badInput2, out), Exception);

    QByteArray plain = randomBytes(300000, 9);
    QBuffer in(&plain);
    in.open(QIODevice::ReadOnly);
    FailingDevice fullDisk(0, 1000);
    try {
        CompressStream(in, fullDisk);
        FAIL() << "a failed write was reported as done";
    } catch (const Exception& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("disk full")));
    }
}
