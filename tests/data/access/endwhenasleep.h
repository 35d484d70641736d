// Ending a session part way through a statement, from outside: once its
// backend sleeps in pg_sleep (at the row of a result where the statement
// sleeps), a helper thread ends it while the tested session waits for the
// rest of its rows.
#pragma once

#include "support/pgserver.h"

#include <QElapsedTimer>
#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

namespace tamsel::test {

class EndWhenAsleep {
public:
    // Ends backend pid of database db of the server by end(pid) once it
    // sleeps; gives up after 30 s.
    EndWhenAsleep(PgServer& pg, const QString& db, const QString& pid, std::function<void(const QString&)> end) {
        helper_ = std::thread([this, &pg, db, pid, end = std::move(end)] {
            QElapsedTimer clock;
            clock.start();
            while (!finished_ && clock.elapsed() < 30000) {
                QString out;
                pg.psql(db, QStringLiteral("select count(*) from pg_stat_activity where pid = %1 and wait_event = 'PgSleep'")
                                .arg(pid),
                        &out);
                if (out.trimmed() == QLatin1String("1")) {
                    end(pid);
                    ended_ = true;
                    return;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
        });
    }
    ~EndWhenAsleep() { finish(); }
    EndWhenAsleep(const EndWhenAsleep&) = delete;
    EndWhenAsleep& operator=(const EndWhenAsleep&) = delete;

    // Stops looking; whether the session was ended.
    bool finish() {
        finished_ = true;
        if (helper_.joinable())
            helper_.join();
        return ended_;
    }

private:
    std::atomic<bool> finished_{false}, ended_{false};
    std::thread helper_;
};

} // namespace tamsel::test
