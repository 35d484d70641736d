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
// way the file's first line was. Writing goes through base::TFileOutput, so
// a failed write leaves the old file intact (and a device is written, never
// replaced).
//
// Memory. A file's bytes are kept once, as read; a line is a 16-byte record
// of where its text lies, decoded when it is asked for, and a section a
// record of its header and of where its lines lie. The lines the program
// writes keep their text as UTF-8 in one buffer of their own, packed again
// once more of it is replaced lines than lines in use; a section gets a list
// of its own lines at its first change, unless its lines are the last ones
// and can grow where they are (so an ini written section by section needs
// none). Names are found through open-addressing tables of 8-byte cells,
// made when first needed: one for the sections, and one for each section
// with more than a few keys. So a file, read or written, costs a small
// multiple of its size, however short its lines are (memoryUse() tells how
// much).
#pragma once

#include <QByteArray>
#include <QStringView>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace tamsel::ini {

class IniFile {
public:
    IniFile() = default;
    // Loads the file as reload() does.
    explicit IniFile(const QString& fileName);

    const QString& fileName() const { return fileName_; }
    // Another name is a file not read yet, which a save may write.
    void setFileName(const QString& fileName);

    // Reads fileName() again, replacing the content; a missing file gives an
    // empty ini. False when the file exists but cannot be read (no
    // permission to read it, a folder, a read error): the ini is then empty,
    // errorString() tells the system's reason, and readFailed() stays true
    // until a reload succeeds or the ini is given another file name. Until
    // then save() refuses to write over the file, so that it never replaces
    // content it did not read.
    bool reload();
    bool readFailed() const { return !readError_.isEmpty(); }

    // Asked before content is read or made (reload, setText, setLines) with
    // the bytes memoryUse() will come to with it, before they are taken:
    // first the text's own, then the text with its line records. It throws
    // to refuse, and the ini is left empty. None: everything is admitted.
    using Admit = std::function<void(qint64 bytes)>;
    void setAdmit(Admit admit) { admit_ = std::move(admit); }
    // Writes the content to fileName() atomically; false with errorString()
    // (the system's reason, in the user's language) on failure.
    bool save();
    bool saveAs(const QString& fileName);
    const QString& errorString() const { return error_; }

    bool caseSensitive() const { return caseSensitive_; }
    void setCaseSensitive(bool on);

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
    // A real is written with a point and up to 17 significant digits under
    // every locale; it is read with a point, always the decimal point, or
    // with the system's decimal separator (base/numbertext.h), def when the
    // value is no number.
    double readFloat(const QString& section, const QString& key, double def) const;
    void writeFloat(const QString& section, const QString& key, double value);
    // Binary values are stored as hexadecimal text.
    QByteArray readBinary(const QString& section, const QString& key) const;
    void writeBinary(const QString& section, const QString& key, const QByteArray& data);

    // Bytes held: the file's text, the line and section records and the
    // name tables.
    qint64 memoryUse() const;
    // The most memoryUse() grows by when a line of that many characters is
    // written into the section (a new one when there is none).
    qint64 writeGrowth(const QString& section, qsizetype characters) const;

private:
    // How a line ends. EolFile: as the file's lines do (lines the program adds).
    enum Eol : quint8 { EolNone, EolLF, EolCRLF, EolCR, EolFile };
    enum LineFlag : quint8 {
        kEntry = 1,
        kText = 2,    // the line lies in text_ (a text or lines given whole)
        kWritten = 4, // the line lies in written_ (a line the program wrote)
        kLeading = 8, // the header of the leading lines
    };
    // Where a line's text lies: in the bytes read from the file (raw_, in
    // the file's encoding), in the text it was given (text_), or among the
    // lines the program wrote (written_, in UTF-8); start and length count
    // the bytes or characters of that text. The line end is not part of it.
    struct Line {
        qint64 start = 0;
        quint32 length = 0;
        quint8 flags = 0;
        quint8 eol = EolFile;
        bool isEntry() const { return flags & kEntry; }
    };
    // An open-addressing table of names: each slot holds the 32-bit hash of
    // a name's folded form and the index of what bears it, plus one (0: a
    // free slot). Equal names sit in one probe run, so a lookup that runs to
    // the next free slot sees them all.
    struct NameTable {
        NameTable() : used(0) {} // no member initializer: the struct is complete only with IniFile
        std::vector<quint64> cells;
        size_t used;
        void insert(quint32 hash, size_t index);
        qint64 bytes() const { return qint64(cells.capacity() * sizeof(quint64)); }
    };
    // What a section gets once it changes, or is searched with more keys
    // than a scan takes: its lines as its own list, and its key table.
    struct Body {
        bool ownLines = false; // lines holds the section's lines
        std::vector<Line> lines;
        std::optional<NameTable> keys;
        qint64 bytes() const {
            return qint64(sizeof(Body) + lines.capacity() * sizeof(Line)) + (keys ? keys->bytes() : 0);
        }
    };
    struct Section {
        Line header;          // kLeading for the lines before the first header
        quint32 first = 0;    // its lines in lines_, while it has no lines of its own
        quint32 count = 0;
        std::unique_ptr<Body> body;
        bool leading() const { return header.flags & kLeading; }

        Section() = default;
        Section(Section&&) noexcept = default;
        Section& operator=(Section&&) noexcept = default;
        // An ini file is copied whole, the bodies too.
        Section(const Section& o) : header(o.header), first(o.first), count(o.count) {
            if (o.body)
                body = std::make_unique<Body>(*o.body);
        }
        Section& operator=(const Section& o) {
            if (this != &o)
                *this = Section(o);
            return *this;
        }
    };
    struct LineSpan {
        const Line* lines;
        size_t count;
    };

    void parseBytes(); // raw_ into lines and sections
    // Asks admit_ (when set) for the bytes; the ini is emptied when it refuses.
    void admit(qint64 bytes);
    // Reads the open file into raw_, admitting its storage as it grows: 0 or
    // the error number.
    int readAdmitted(int fd);
    // The file could not be read: an empty ini, and the reason; false.
    bool unreadable(int errorNumber);
    // Runs a load, leaving the ini empty when it throws.
    template <class Load> void loading(Load load);
    void parseText(const QString& text);
    void parseTextLines(const QString& text); // parseText on an empty ini
    void setLinesFrom(const QStringList& lines, quint8 eol); // setLines on an empty ini
    // Adds a line read in order: a header starts a section, any other line
    // goes to the last section (the leading one before any header).
    void addLine(const Line& line, bool header);
    Line writtenLine(const QString& text, quint8 flags, quint8 eol);
    void releaseLine(const Line& line);
    // Packs written_ when more of it is released than in use.
    void packWritten();
    QString lineText(const Line& line) const;
    QString keyOf(const Line& line) const;
    QString valueOf(const Line& line) const;
    QString sectionName(const Section& s) const;
    LineSpan linesOf(const Section& s) const;
    std::vector<Line>& ownLinesOf(Section& s);
    bool growsInPlace(const Section& s) const;
    size_t linesCapacity() const; // what lines_ grows to when it is full

    bool same(const QString& a, const QString& b) const;
    // A form of a name that every name same() holds equal to it shares.
    QString nameKey(const QString& name) const;
    quint32 nameHash(const QString& name) const;
    const NameTable& keyTable(const Section& s) const;
    // The first line of the span (or section) whose key is `key`, or -1.
    qsizetype findKey(const Section& s, const QString& key) const;
    qsizetype findSectionIndex(const QString& name) const;
    const Section* findSection(const QString& name) const;
    Section* findSection(const QString& name);

    QString fileName_;
    QString error_;
    QString readError_; // why fileName_ could not be read, empty when it could
    Admit admit_;
    bool caseSensitive_ = false;
    QByteArray raw_;          // the file's bytes as read (without the mark)
    QString text_;            // the text that setText or setLines gave
    QByteArray written_;      // the text of the lines the program wrote, one after the other
    qint64 writtenFree_ = 0;  // bytes of written_ whose lines were replaced or deleted
    std::vector<Line> lines_; // the lines of the sections without own lines
    std::vector<Section> sections_;
    mutable std::optional<NameTable> sectionTable_;
    mutable qint64 bodyBytes_ = 0; // what the sections' bodies hold
    Encoding encoding_ = Encoding::Utf8;
    bool byteOrderMark_ = false;
    quint8 eol_ = EolLF; // the line end of new lines
};

} // namespace tamsel::ini
