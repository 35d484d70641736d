/*
 * Keeps the counters of a cube build's progress and two process-wide hooks. Step drives
 * UpdateProgress, which calls the display hooks once per step size of rows, and it pumps messages
 * every 100 calls. Execute runs the job and turns any exception into Failed and ErrorText. The
 * factory and the wait-cursor handler live in function-local statics, are set by the window layer,
 * and are consulted at each use.
 */
#include "olap/engine/cubeprogress.h"

#include "base/floattext.h"

#include <QRegularExpression>
#include <exception>

namespace tamsel::olap {

namespace {

// The function-local static is built on first use, so installing a factory does not depend on
// static initialisation order.
TCubeProgressFactory& factory() {
    static TCubeProgressFactory f;
    return f;
}

TWaitCursorHandler& waitHandler() {
    static TWaitCursorHandler h;
    return h;
}

}  // namespace

TCubeProgress::TCubeProgress(bool useProgressBar) : useProgressBar_(useProgressBar) {}

TCubeProgress::~TCubeProgress() = default;

void TCubeProgress::Execute(const std::function<void()>& job) {
    executing_ = true;
    try {
        if (job)
            job();
    } catch (const std::exception& e) {
        failed_ = true;
        errorText_ = QString::fromUtf8(e.what());
    } catch (...) {
        failed_ = true;
        errorText_ = QStringLiteral("Unknown error");
    }
    finished_ = true;
    executing_ = false;
    cancelled_ = true;
}

void TCubeProgress::SetMax(int n) {
    // Repeating the same maximum keeps the current step and counters.
    if (n == max_)
        return;
    max_ = n;
    barMax_ = n;
    BarMaxChanged(n);
    // For example, 50000 rows give a step of 2500 and 500 rows give 50. Exactly 100 rows is not
    // above 100, so the step is 1.
    if (n > 10000)
        SetStep(int(n * 0.05));
    else if (n > 100)
        SetStep(int(n * 0.1));
    else
        SetStep(1);
}

void TCubeProgress::SetStep(int s) {
    if (s != stepSize_) {
        stepSize_ = s;
        // The counter restarts at 1 only when the step really changes.
        counter_ = 1;
    }
    if (!useProgressBar_)
        total_ = 0;
    messageCounter_ = 0;
}

void TCubeProgress::UpdateProgress() {
    // barMax_ starts at 100, so updates happen before any SetMax. A maximum of 0 or less stops
    // them. With a step of 50, every 50th call adds 50 to the text total. With the initial step of
    // 0, every call updates.
    if (counter_ >= stepSize_ && barMax_ > 0) {
        ShowWindow();
        if (useProgressBar_) {
            BarStep(stepSize_);
        } else {
            total_ += counter_;
            TextChanged(ProgressText());
        }
        counter_ = 0;
    }
    ++counter_;
}

int TCubeProgress::Step() {
    UpdateProgress();
    // Only every 100th call pumps messages, so a cancel request is seen with that delay at most.
    if (++messageCounter_ >= 100) {
        messageCounter_ = 0;
        ProcessMessages();
    }
    return cancelled_ ? -1 : 0;
}

void TCubeProgress::Cancel() { cancelled_ = true; }

QString TCubeProgress::ProgressText() const {
    // The total is shown at single precision, as the counter always was.
    const double shown = double(float(total_));
    if (progressFormat_.isEmpty())
        return QString::number(qint64(shown));
    return FormatCount(progressFormat_, shown);
}

QString TCubeProgress::FormatCount(const QString& format, double value) {
    // This matches a bare "%n" or "%.Nn". All other text is copied verbatim, and each match is
    // replaced by the formatted number.
    static const QRegularExpression pattern(QStringLiteral("%(?:\\.(\\d+))?n"));
    QString out;
    qsizetype last = 0;
    auto it = pattern.globalMatch(format);
    while (it.hasNext()) {
        const auto m = it.next();
        out += format.mid(last, m.capturedStart() - last);
        const int decimals = m.capturedLength(1) ? m.captured(1).toInt() : 2;
        out += base::FormatFloat(value, base::ffNumber, 18, decimals);
        last = m.capturedEnd();
    }
    out += format.mid(last);
    return out;
}

void SetCubeProgressFactory(TCubeProgressFactory f) { factory() = std::move(f); }

std::unique_ptr<TCubeProgress> CreateCubeProgress(bool useProgressBar) {
    // An empty factory falls back to the invisible base.
    if (factory())
        return factory()(useProgressBar);
    return std::make_unique<TCubeProgress>(useProgressBar);
}

void SetWaitCursorHandler(TWaitCursorHandler handler) { waitHandler() = std::move(handler); }

TCubeWaitCursor::TCubeWaitCursor() {
    // The handler is read at construction and at destruction separately, so one installed in
    // between gets only the off call.
    if (waitHandler())
        waitHandler()(true);
}

TCubeWaitCursor::~TCubeWaitCursor() {
    if (waitHandler())
        waitHandler()(false);
}

}  // namespace tamsel::olap
