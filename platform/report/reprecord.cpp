/*
 * Encodes and decodes a non-visual object's binary record in little-endian order. The writer
 * builds words and integers from single bytes and throws when a text or line count does not fit a
 * word. Every read goes through need(), which throws ERepFormatError with the position before
 * reading past the end.
 */
#include "platform/report/reprecord.h"

namespace tamsel::report {

void TRepRecordWriter::WriteWord(quint16 w) {
    WriteByte(quint8(w & 0xff));
    WriteByte(quint8(w >> 8));
}

void TRepRecordWriter::WriteInteger(qint32 i) {
    // The cast keeps the two's-complement bits, so -2 is written as fe ff ff ff.
    const quint32 u = quint32(i);
    for (int shift = 0; shift < 32; shift += 8)
        WriteByte(quint8((u >> shift) & 0xff));
}

void TRepRecordWriter::WriteString(const QString& s) {
    const QByteArray bytes = s.toUtf8();
    if (bytes.size() > 0xffff)
        throw ERepError(QStringLiteral("Текст из %1 байт не помещается в запись объекта").arg(bytes.size()));
    WriteWord(quint16(bytes.size()));
    data_.append(bytes);
    WriteByte(0);
}

void TRepRecordWriter::WriteLines(const QStringList& lines) {
    if (lines.size() > 0xffff)
        throw ERepError(QStringLiteral("%1 строк не помещаются в запись объекта").arg(lines.size()));
    // Lines "a" and "b" give 02 00, then 01 00 'a' 0d, then 01 00 'b' 00.
    WriteWord(quint16(lines.size()));
    if (lines.isEmpty()) {
        WriteByte(0);
        return;
    }
    for (int i = 0; i < lines.size(); ++i) {
        const QByteArray bytes = lines.at(i).toUtf8();
        if (bytes.size() > 0xffff)
            throw ERepError(QStringLiteral("Строка из %1 байт не помещается в запись объекта").arg(bytes.size()));
        WriteWord(quint16(bytes.size()));
        data_.append(bytes);
        WriteByte(i + 1 < lines.size() ? 13 : 0);
    }
}

void TRepRecordReader::need(int count) const {
    // A negative count is refused as well as one that runs past the end.
    if (count < 0 || count > Remaining())
        throw ERepFormatError(QStringLiteral("Запись объекта обрывается на байте %1").arg(pos_));
}

quint8 TRepRecordReader::ReadByte() {
    need(1);
    return quint8(data_.at(pos_++));
}

quint16 TRepRecordReader::ReadWord() {
    need(2);
    const quint16 w = quint16(quint8(data_.at(pos_)) | (quint8(data_.at(pos_ + 1)) << 8));
    pos_ += 2;
    return w;
}

qint32 TRepRecordReader::ReadInteger() {
    need(4);
    quint32 u = 0;
    for (int i = 0; i < 4; ++i)
        u |= quint32(quint8(data_.at(pos_ + i))) << (8 * i);
    pos_ += 4;
    // Reading the unsigned bits back as signed restores the value the writer stored.
    return qint32(u);
}

QByteArray TRepRecordReader::ReadBytes(int count) {
    need(count);
    const QByteArray out = data_.mid(pos_, count);
    pos_ += count;
    return out;
}

QString TRepRecordReader::ReadString() {
    const int length = ReadWord();
    const QByteArray bytes = ReadBytes(length);
    // The closing byte is read but its value is not checked.
    ReadByte(); // the closing 0
    return QString::fromUtf8(bytes);
}

QStringList TRepRecordReader::ReadLines() {
    const int count = ReadWord();
    QStringList lines;
    if (count == 0) {
        ReadByte();
        return lines;
    }
    // The count is only a hint: the lines run until the byte after one is 0.
    for (;;) {
        const int length = ReadWord();
        lines << QString::fromUtf8(ReadBytes(length));
        if (ReadByte() == 0)
            break;
    }
    return lines;
}

} // namespace tamsel::report
