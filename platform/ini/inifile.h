// Ordered ini files.
//
// An IniFile is an ordered list of sections, each an ordered list of lines.
// A line is either a key = value entry (split at its first "=", key and value
// trimmed) or any other text (comments starting with ";", blank lines, lines
// without "="), which is kept as written so that saving a file does not lose
// what this program does not understand. Lines before the first section
// header belong to an unnamed leading section that is never listed.
//
// Section and key names are compared without regard to case unless the
// case-sensitive switch is on (then exactly). Values are plain text: typed
// reads and writes convert at the edge and a failed conversion yields the
// caller's default.
//
// Round trip. A file is read as UTF-8 (a byte-order mark is remembered), or,
// when its bytes are not valid UTF-8, as Windows-1251. Every line keeps the
// bytes and the line end it was read with, so saving writes the lines that
// were not changed back byte for byte (spacing, "[ Section ]" headers, CR LF
// or LF, the mark) and only changed or new lines in the program's own form
// ("Key=value", "[Section]"), encoded the way the file was read and ended the
// way the file's first line was. Writing goes through QSaveFile, so a failed
// write leaves the old file intact.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace tamsel::ini {

class IniFile {
public:
    IniFile() = default;
    // Loads the file; a missing or unreadable file gives an empty ini.
    explicit IniFile(const QString& fileName);

    const QString& fileName() const { return fileName_; }
    void setFileName(const QString& fileName) { fileName_ = fileName; }

    // Reads fileName() again, replacing the content (missing file: empty).
    void reload();
    // Writes the content to fileName() atomically; false with errorString() on failure.
    bool save();
    bool saveAs(const QString& fileName);
    const QString& errorString() const { return error_; }

    bool caseSensitive() const { return caseSensitive_; }
    void setCaseSensitive(bool on) {
        caseSensitive_ = on;
        sectionIndex_.reset();
        for (Section& s : sections_) s.index.reset();
    }

    // The whole content as text lines (unchanged lines as they were
    // written), and replacing it from lines (the file's encoding, mark and
    // line end stay).
    QStringList lines() const;
    void setLines(const QStringList& lines);
    // The bytes save() writes.
    QByteArray toBytes() const;

    enum class Encoding { Utf8, Windows1251 };
    Encoding encoding() const { return encoding_; }
    QString text() const { return lines().join('\n'); }
    void setText(const QString& text);

    void clear();
    QStringList sections() const;
    bool sectionExists(const QString& section) const;
    // Key names of a section in file order (empty when there is no such section).
    QStringList keys(const QString& section) const;
    // The "key=value" lines of a section in file order.
    QStringList sectionValues(const QString& section) const;
    bool keyExists(const QString& section, const QString& key) const;

    QString readString(const QString& section, const QString& key, const QString& def = {}) const;
    void writeString(const QString& section, const QString& key, const QString& value);
    void deleteKey(const QString& section, const QString& key);
    void eraseSection(const QString& section);

    int readInteger(const QString& section, const QString& key, int def) const;
    void writeInteger(const QString& section, const QString& key, int value);
    bool readBool(const QString& section, const QString& key, bool def) const;
    void writeBool(const QString& section, const QString& key, bool value);
    double readFloat(const QString& section, const QString& key, double def) const;
    void writeFloat(const QString& section, const QString& key, double value);
    // Binary values are stored as hexadecimal text.
    QByteArray readBinary(const QString& section, const QString& key) const;
    void writeBinary(const QString& section, const QString& key, const QByteArray& data);

private:
    struct Line {
        bool isEntry = false;
        QString key;   // entries: trimmed key
        QString value; // entries: trimmed value
        QString text;  // the whole line as written, without its line end
        // The bytes the line was read with; unset once it changes.
        std::optional<QByteArray> bytes;
        // The line end it was read with ("" for a last line without one);
        // unset for new lines, which take the file's line end.
        std::optional<QByteArray> eol;
    };
    // Where the lines or sections of each name stand, by the name's folded
    // form (nameKey), ascending; made when first needed and dropped when
    // lines or sections move, so that finding a name does not read them all.
    using NameIndex = QHash<QString, std::vector<size_t>>;
    struct Section {
        QString name; // empty for the leading lines before any header
        bool leading = false;
        Line header;
        std::vector<Line> lines;
        mutable std::optional<NameIndex> index; // its entries' keys
    };
    struct RawLine {
        QString text;
        std::optional<QByteArray> bytes;
        QByteArray eol;
    };

    void parse(const std::vector<RawLine>& raw);
    static Line makeEntry(const QString& key, const QString& value);
    bool same(const QString& a, const QString& b) const;
    // A form of a name that every name same() holds equal to it shares.
    QString nameKey(const QString& name) const;
    const NameIndex& keyIndex(const Section& s) const;
    const Section* findSection(const QString& name) const;
    Section* findSection(const QString& name);
    const Line* findEntry(const QString& section, const QString& key) const;

    QString fileName_;
    QString error_;
    bool caseSensitive_ = false;
    std::vector<Section> sections_;
    mutable std::optional<NameIndex> sectionIndex_;
    Encoding encoding_ = Encoding::Utf8;
    bool byteOrderMark_ = false;
    QByteArray eol_ = "\n"; // the line end of new lines
};

} // namespace tamsel::ini
