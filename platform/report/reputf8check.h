// Whether the bytes of a report document are UTF-8, checked as they come
// in pieces: the first byte that no UTF-8 sequence may hold where it
// stands (a stray byte, an overlong or cut-off sequence, a surrogate), and
// the line it is on. Readers name that line when a document they cannot
// decode is damaged.
//
// The first bytes are kept as well (up to kHeadBytes), so that a reader
// can still tell whether damaged bytes are a report document at all.
#pragma once

#include <QByteArray>

namespace tamsel::report {

class TRepUtf8Check {
public:
    static constexpr qsizetype kHeadBytes = 64 * 1024;

    void Feed(const char* data, qint64 size);
    void Feed(const QByteArray& data) { Feed(data.constData(), data.size()); }
    // After the last piece: a sequence the end cuts off is damage too.
    void Finish();

    bool Damaged() const { return badLine_ > 0; }
    // The line (from 1) of the first damaged byte, and that byte.
    qint64 Line() const { return badLine_; }
    quint8 Byte() const { return badByte_; }
    const QByteArray& Head() const { return head_; }

private:
    void damage(quint8 byte, qint64 line);

    QByteArray head_;
    qint64 line_ = 1;
    // The sequence under way: continuation bytes still due, the range the
    // next one must fall in, and where it began.
    int due_ = 0;
    quint8 low_ = 0x80, high_ = 0xBF;
    quint8 lead_ = 0;
    qint64 leadLine_ = 1;
    qint64 badLine_ = 0;
    quint8 badByte_ = 0;
};

} // namespace tamsel::report
