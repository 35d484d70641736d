/*
 * Checks bytes for UTF-8 piece by piece. Feed carries an open sequence's state across calls: the
 * continuation bytes due, their allowed range, and the lead byte with its line. It counts a line
 * at each line feed and reports through damage, which keeps only the first fault. Finish must
 * follow the last Feed so that an unfinished sequence is caught.
 */
#include "platform/report/reputf8check.h"

#include <algorithm>

namespace tamsel::report {

void TRepUtf8Check::damage(quint8 byte, qint64 line) {
    if (!Damaged()) {
        badLine_ = line;
        badByte_ = byte;
    }
}

void TRepUtf8Check::Feed(const char* data, qint64 size) {
    if (size <= 0)
        return;
    if (head_.size() < kHeadBytes)
        head_.append(data, std::min<qint64>(size, kHeadBytes - head_.size()));
    if (Damaged())
        return;
    for (qint64 i = 0; i < size; ++i) {
        const quint8 b = quint8(data[i]);
        if (due_ > 0) {
            // The narrowed range holds for the first continuation byte only; the reset below
            // restores 80..BF. For example, E0 9F fails because E0 demands at least A0, and the
            // fault is charged to E0 on its own line.
            if (b < low_ || b > high_) {
                // The sequence is cut short: its lead byte is the damage.
                damage(lead_, leadLine_);
                return;
            }
            --due_;
            low_ = 0x80;
            high_ = 0xBF;
            continue;
        }
        if (b < 0x80) {
            if (b == '\n')
                ++line_;
            continue;
        }
        lead_ = b;
        leadLine_ = line_;
        if (b >= 0xC2 && b <= 0xDF) {
            due_ = 1;
        } else if (b >= 0xE0 && b <= 0xEF) {
            due_ = 2;
            if (b == 0xE0)
                low_ = 0xA0; // no overlong forms
            else if (b == 0xED)
                high_ = 0x9F; // no surrogates
        } else if (b >= 0xF0 && b <= 0xF4) {
            due_ = 3;
            if (b == 0xF0)
                low_ = 0x90;
            else if (b == 0xF4)
                high_ = 0x8F; // nothing past U+10FFFF
        } else {
            damage(b, line_);
            return;
        }
    }
}

void TRepUtf8Check::Finish() {
    if (due_ > 0)
        damage(lead_, leadLine_);
}

} // namespace tamsel::report
