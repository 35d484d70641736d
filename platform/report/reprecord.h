// The binary record of a non-visual report object.
//
// Objects that keep their own fields as a binary record (the dataset
// components, for instance) write and read them through these two classes;
// the template stores the record byte for byte (base64 in the object's
// "record" element). Encodings, all little-endian:
//   byte, Boolean   one byte (Boolean: 0 false, anything else true)
//   word            two bytes; integer: four bytes (signed)
//   string          word length in bytes, the UTF-8 bytes, then one byte 0
//                   that the length does not count
//   lines           word line count; no lines: one byte 0; otherwise each
//                   line as word length and bytes, a byte 13 after every line
//                   but the last and a byte 0 after the last
// The reader checks every length against what is left and throws
// ERepFormatError instead of reading past the end.
#pragma once

#include "platform/report/repcommon.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace tamsel::report {

class TRepRecordWriter {
public:
    void WriteByte(quint8 b) { data_.append(char(b)); }
    void WriteBool(bool b) { WriteByte(b ? 1 : 0); }
    void WriteWord(quint16 w);
    void WriteInteger(qint32 i);
    // Throws ERepError when the text needs 65536 bytes or more.
    void WriteString(const QString& s);
    void WriteLines(const QStringList& lines);
    void WriteBytes(const QByteArray& bytes) { data_.append(bytes); }

    const QByteArray& Data() const { return data_; }

private:
    QByteArray data_;
};

class TRepRecordReader {
public:
    explicit TRepRecordReader(const QByteArray& data) : data_(data) {}

    quint8 ReadByte();
    bool ReadBool() { return ReadByte() != 0; }
    quint16 ReadWord();
    qint32 ReadInteger();
    QString ReadString();
    QStringList ReadLines();
    QByteArray ReadBytes(int count);

    int Position() const { return pos_; }
    bool AtEnd() const { return pos_ >= data_.size(); }
    int Remaining() const { return int(data_.size()) - pos_; }

private:
    void need(int count) const;
    QByteArray data_;
    int pos_ = 0;
};

} // namespace tamsel::report
