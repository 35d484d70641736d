// Prepared report files are read within the most a prepared report holds:
// a file whose size says it is larger is refused unread, a stream that goes
// on past the most is refused once that much is read, a report up to the
// last byte of the most opens, and a file the memory cannot hold is refused
// with a message in the user's words.
#include "reptestsupport.h"

#include "platform/report/repcommon.h"
#include "platform/report/repprepared.h"
#include "platform/report/reptemplate.h"
#include "support/addresslimit.h"
#include "support/peakmemory.h"

#include <QFile>
#include <QTemporaryDir>
#include <csignal>
#include <cstdio>
#include <gtest/gtest.h>
#include <thread>
#include <unistd.h>

using namespace tamsel::report;
using namespace tamsel::test;

namespace {

constexpr qint64 kMost = qint64(1) << 20;

const QByteArray kHead = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                         "<tamsel-prepared-report version=\"1\" title=\"T\" copies=\"1\">\n"
                         "<page width=\"794\" height=\"1123\"><memo name=\"M\" width=\"100\" height=\"20\"><text>";

// A small prepared report's document.
QByteArray smallReport() {
    TRepPreparedReport r;
    auto page = std::make_unique<TRepPreparedPage>();
    page->Width = 794;
    page->Height = 1123;
    auto memo = std::make_unique<TRepMemoView>();
    memo->Width = 100;
    memo->Height = 20;
    memo->Text = QStringLiteral("Итого");
    page->Objects.push_back(std::move(memo));
    r.Pages.push_back(std::move(page));
    return r.SaveToXml();
}

// The read end of a pipe as a file name (/proc/self/fd/N); a thread writes
// head, then body again and again: up to total bytes in all, or, when total
// is negative, until the pipe is closed at the other end.
class TPipeFeed {
public:
    TPipeFeed(QByteArray head, QByteArray body, qint64 total) {
        previous_ = std::signal(SIGPIPE, SIG_IGN);
        if (pipe(fds_) != 0)
            ADD_FAILURE() << "no pipe";
        QByteArray chunk = body;
        while (chunk.size() < 4096)
            chunk += body;
        writer_ = std::thread([this, head, chunk, total] {
            qint64 written = 0;
            auto put = [&](const QByteArray& bytes) {
                qint64 n = total < 0 ? bytes.size() : std::min<qint64>(bytes.size(), total - written);
                return n > 0 && ::write(fds_[1], bytes.constData(), size_t(n)) == n && (written += n) > 0;
            };
            if (put(head))
                while (put(chunk)) {
                }
            ::close(fds_[1]);
        });
    }
    ~TPipeFeed() {
        ::close(fds_[0]); // a writer that goes on for ever stops here
        writer_.join();
        std::signal(SIGPIPE, previous_);
    }
    QString path() const { return QStringLiteral("/proc/self/fd/%1").arg(fds_[0]); }

private:
    int fds_[2] = {-1, -1};
    std::thread writer_;
    void (*previous_)(int) = SIG_DFL;
};

QString loadError(const QString& file, qint64 most) {
    try {
        TRepPreparedReport::LoadFromFile(file, most);
    } catch (const ERepError& e) {
        return e.message();
    }
    return QStringLiteral("(opened)");
}

// Opens the file with 32 MB of address space left to the process, prints
// what came of it and ends the process.
void openWithLittleMemory(const QString& file) {
    LeaveAddressSpace(qint64(32) << 20);
    try {
        TRepPreparedReport::LoadFromFile(file);
        std::fprintf(stderr, "opened\n");
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
    }
    std::fflush(stderr);
    _exit(0);
}

TEST(PreparedReportFile, AFileLargerThanTheMostIsRefusedUnread) {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("huge.frp"));
    {
        // A prepared report's head, then a hole: 64 MB that take no disk.
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly) && f.write(kHead) == kHead.size() && f.resize(qint64(64) << 20));
    }
    QString error;
    const qint64 peak = PeakGrowthOf([&] { error = loadError(file, kMost); });
    EXPECT_EQ(error, QStringLiteral("Файл %1 слишком велик для подготовленного отчета: 64 МБ (подготовленный отчет "
                                    "занимает не более 1 МБ)")
                         .arg(file));
    if (peak >= 0) {
        EXPECT_LT(peak, qint64(4) << 20);
    }
    // The most that the program opens by default is more than a report of
    // 2,400 pages takes.
    EXPECT_GT(kRepMaxPreparedFileBytes, qint64(118) << 20);
}

// Streams tell no size: what is read is counted. A report padded with
// blanks to the last byte of the most opens, one byte more is refused, and
// so is a text that never ends; blanks alone are an empty file.
TEST(PreparedReportFile, AStreamIsReadNoFurtherThanTheMost) {
    const QByteArray report = smallReport();
    struct Case {
        const char* what;
        QByteArray head, body;
        qint64 total;
        QString error; // %1: the file's name; empty: it opens
    };
    const QString tooLarge = QStringLiteral("Файл %1 слишком велик для подготовленного отчета: в нем более 1 МБ "
                                            "(подготовленный отчет занимает не более 1 МБ)");
    const Case cases[] = {
        {"a report up to the most", report, " ", kMost, QString()},
        {"a report one byte over", report, " ", kMost + 1, tooLarge},
        {"a text without end", kHead, "text without end ", -1, tooLarge},
        {"blanks", "\n", " \t", 1000, QStringLiteral("Файл подготовленного отчета пуст")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TPipeFeed feed(c.head, c.body, c.total);
        if (c.error.isEmpty()) {
            std::unique_ptr<TRepPreparedReport> loaded;
            ASSERT_NO_THROW(loaded = TRepPreparedReport::LoadFromFile(feed.path(), kMost));
            EXPECT_EQ(loaded->SaveToXml(), report);
        } else {
            EXPECT_EQ(loadError(feed.path(), kMost), c.error.contains(QLatin1String("%1")) ? c.error.arg(feed.path()) : c.error);
        }
    }
}

// Under a limit of its address space the program cannot hold the text of a
// report within the most: the error says so in words, not "std::bad_alloc".
// Run in a process of its own, which the limit does not outlive.
TEST(PreparedReportFile, AFileTheMemoryCannotHoldIsRefusedInWords) {
#ifdef TAMSEL_SANITIZED
    GTEST_SKIP() << "the sanitizers' allocator does not run under an address-space limit";
#endif
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("large.frp"));
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(kHead);
        const QByteArray block(1 << 20, 'a');
        for (int i = 0; i < 32; ++i)
            f.write(block);
        f.write("</text></memo></page></tamsel-prepared-report>\n");
    }
    // The child starts the program again (the test's threads are not forked).
    const std::string style = GTEST_FLAG_GET(death_test_style);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(openWithLittleMemory(file), ::testing::ExitedWithCode(0),
                "Недостаточно памяти, чтобы открыть подготовленный отчет из файла .*large\\.frp");
    GTEST_FLAG_SET(death_test_style, style);
}

} // namespace
