// TUtf8Out: writes texts to a stdio stream as UTF-8 through a buffer on the
// stack, taking no storage of its own: for the reports made after storage
// ran out (the error line of a run that ran out of memory, the unattended
// message box that says so), which must not need any.
//
// Line breaks may be written as the program's boxes hold them (CR, or CR LF)
// and come out as LF. Lone surrogates come out as U+FFFD.
//
// Writes to standard output keep the reason of a refusal for the program's
// end (standardstreams.h).
//
// This header sits below every component: it needs Qt Core only.
#pragma once

#include "base/standardstreams.h"

#include <QStringView>

#include <cstdio>

namespace tamsel::base {

class TUtf8Out {
public:
    explicit TUtf8Out(FILE* out) noexcept : out_(out) {}
    ~TUtf8Out() { Flush(); }
    TUtf8Out(const TUtf8Out&) = delete;
    TUtf8Out& operator=(const TUtf8Out&) = delete;

    TUtf8Out& Put(const char* latin1) noexcept {
        while (*latin1)
            Byte(*latin1++);
        return *this;
    }
    TUtf8Out& Put(QStringView text) noexcept {
        const qsizetype n = text.size();
        for (qsizetype i = 0; i < n; ++i) {
            char32_t c = text[i].unicode();
            if (c == u'\r') {
                if (i + 1 < n && text[i + 1] == u'\n')
                    ++i;
                c = u'\n';
            } else if (QChar::isHighSurrogate(c) && i + 1 < n && QChar::isLowSurrogate(text[i + 1].unicode())) {
                c = QChar::surrogateToUcs4(char16_t(c), text[++i].unicode());
            } else if (QChar::isSurrogate(c)) {
                c = 0xFFFD;
            }
            if (c < 0x80) {
                Byte(char(c));
            } else if (c < 0x800) {
                Byte(char(0xC0 | (c >> 6)));
                Byte(char(0x80 | (c & 0x3F)));
            } else if (c < 0x10000) {
                Byte(char(0xE0 | (c >> 12)));
                Byte(char(0x80 | ((c >> 6) & 0x3F)));
                Byte(char(0x80 | (c & 0x3F)));
            } else {
                Byte(char(0xF0 | (c >> 18)));
                Byte(char(0x80 | ((c >> 12) & 0x3F)));
                Byte(char(0x80 | ((c >> 6) & 0x3F)));
                Byte(char(0x80 | (c & 0x3F)));
            }
        }
        return *this;
    }
    TUtf8Out& Put(long long number) noexcept {
        char digits[24];
        std::snprintf(digits, sizeof digits, "%lld", number);
        return Put(static_cast<const char*>(digits));
    }
    // Writes what is buffered and flushes the stream.
    void Flush() noexcept {
        PutBytes(out_, QByteArrayView(buffer_, qsizetype(used_)));
        used_ = 0;
        FlushStream(out_);
    }

private:
    void Byte(char b) noexcept {
        if (used_ == sizeof buffer_) {
            PutBytes(out_, QByteArrayView(buffer_, qsizetype(used_)));
            used_ = 0;
        }
        buffer_[used_++] = b;
    }
    FILE* out_;
    char buffer_[256];
    size_t used_ = 0;
};

} // namespace tamsel::base
