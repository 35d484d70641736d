#include "platform/ini/inifile.h"

#include "base/fileoutput.h"
#include "base/numbertext.h"
#include "base/systemreason.h"
#include "platform/ini/codepage1251.h"

#include <QFile>
#include <QHash>
#include <QLatin1StringView>
#include <QStringDecoder>
#include <cerrno>
#include <fcntl.h>
#include <limits>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace tamsel::ini {

namespace {

const char* const kEolBytes[] = {"", "\n", "\r\n", "\r"};

// The line end that starts at text[i] (CR LF, LF or CR) and its length.
template <class Text> quint8 eolAt(const Text& text, qsizetype i, qsizetype size, qsizetype& length) {
    const auto c = text[i];
    if (c == '\n') {
        length = 1;
        return 1; // EolLF
    }
    if (c == '\r') {
        const bool crlf = i + 1 < size && text[i + 1] == '\n';
        length = crlf ? 2 : 1;
        return crlf ? 2 : 3; // EolCRLF, EolCR
    }
    length = 0;
    return 0;
}

// Calls add(from, end, eol) for each line of a text, split at CR LF, LF and
// CR (eol: the line end's code, 0 for a last line without one); a final
// empty piece is no line. Answers the first line end met (0 for none).
template <class Char, class Add> quint8 forEachLine(const Char* text, qsizetype size, Add add) {
    quint8 first = 0;
    qsizetype from = 0;
    while (from < size) {
        qsizetype end = from, eolLength = 0;
        quint8 eol = 0;
        while (end < size && (eol = eolAt(text, end, size, eolLength)) == 0)
            ++end;
        if (first == 0)
            first = eol;
        add(from, end, eol);
        from = end + eolLength;
    }
    return first;
}

// What a line is: a section header (its name in name), an entry (key =
// value, the key not empty, not a comment) or any other text.
enum class TLineKind { Other, Header, Entry };

template <class View> TLineKind classify(View text, QString* name) {
    const View trimmed = text.trimmed();
    if (trimmed.size() >= 2 && trimmed.startsWith(QLatin1Char('[')) && trimmed.endsWith(QLatin1Char(']'))) {
        if (name)
            *name = trimmed.mid(1, trimmed.size() - 2).trimmed().toString();
        return TLineKind::Header;
    }
    const qsizetype eq = text.indexOf(QLatin1Char('='));
    if (!trimmed.startsWith(QLatin1Char(';')) && eq > 0 && !text.left(eq).trimmed().isEmpty())
        return TLineKind::Entry;
    return TLineKind::Other;
}

bool isAscii(const char* p, qsizetype n) {
    for (qsizetype i = 0; i < n; ++i)
        if (static_cast<unsigned char>(p[i]) >= 0x80)
            return false;
    return true;
}

// A text of n characters can be a line record's.
quint32 lineLength(qsizetype n) {
    if (n > qsizetype(std::numeric_limits<quint32>::max()))
        throw std::length_error("ini line longer than 4 GB");
    return quint32(n);
}

constexpr size_t kScanLimit = 8; // lines a section is scanned through before it gets a key table

constexpr qint64 kPackSlack = 4096; // released written bytes that never make a pack worth it

// The capacity the written lines' buffer takes to hold `need` bytes when it
// holds `size` in `capacity`: it grows by half, so that appends stay cheap
// and what a write may add stays known.
qint64 writtenCapacity(qint64 size, qint64 capacity, qint64 need) {
    return need <= capacity ? capacity : qMax(need, size + size / 2 + 64);
}

// What the list of sections grows to when it is full: by half too, so that a
// new section may add a fraction of what the list holds, not all of it.
size_t sectionsCapacity(size_t size) { return size + size / 2 + 4; }

} // namespace

// ---- name tables -------------------------------------------------------------

void IniFile::NameTable::insert(quint32 hash, size_t index) {
    // At most three quarters full: runs stay short, cells stay few.
    if ((used + 1) * 4 > cells.size() * 3) {
        std::vector<quint64> old = std::move(cells);
        cells.assign(old.empty() ? 16 : old.size() * 2, 0);
        used = 0;
        for (quint64 s : old)
            if (s)
                insert(quint32(s >> 32), size_t(quint32(s)) - 1);
    }
    const size_t mask = cells.size() - 1;
    size_t i = hash & mask;
    while (cells[i])
        i = (i + 1) & mask;
    cells[i] = (quint64(hash) << 32) | quint64(quint32(index + 1));
    ++used;
}

// ---- reading -----------------------------------------------------------------

IniFile::IniFile(const QString& fileName) : fileName_(fileName) { reload(); }

void IniFile::admit(qint64 bytes) {
    if (admit_)
        admit_(qint64(sizeof(IniFile)) + bytes);
}

template <class Load> void IniFile::loading(Load load) {
    try {
        load();
    } catch (...) {
        clear();
        throw;
    }
}

// The size a file reports is only a first guess: a device (/dev/zero), a
// fifo or a file of the kernel reports none and may never end, and a file
// can grow while it is read. So the bytes are read a piece at a time, and
// the storage for them is admitted before it is taken.
int IniFile::readAdmitted(int fd) {
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return errno;
    if (S_ISDIR(st.st_mode))
        return EISDIR;
    const qint64 reported = S_ISREG(st.st_mode) ? qint64(st.st_size) : 0;
    admit(reported);
    raw_.reserve(reported);
    char piece[1 << 16];
    for (;;) {
        const ssize_t n = ::read(fd, piece, sizeof piece);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return errno;
        if (n == 0)
            return 0;
        if (raw_.size() + n > raw_.capacity()) {
            const qint64 grown = std::max<qint64>(raw_.size() + n, raw_.capacity() + raw_.capacity() / 2);
            admit(grown);
            raw_.reserve(grown);
        }
        raw_.append(piece, n);
    }
}

bool IniFile::unreadable(int errorNumber) {
    clear();
    readError_ = base::SystemReason(errorNumber);
    error_ = readError_;
    return false;
}

bool IniFile::reload() {
    clear();
    encoding_ = Encoding::Utf8;
    byteOrderMark_ = false;
    eol_ = EolLF;
    readError_.clear();
    error_.clear();
    if (fileName_.isEmpty())
        return true;
    const int fd = ::open(QFile::encodeName(fileName_).constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) // no such file: an empty ini, which a save creates
        return errno == ENOENT || errno == ENOTDIR || unreadable(errno);
    int error = 0;
    try {
        loading([&] { error = readAdmitted(fd); });
    } catch (...) {
        ::close(fd);
        throw;
    }
    ::close(fd);
    if (error != 0)
        return unreadable(error);
    // Editors on other systems often start UTF-8 files with a byte-order
    // mark; it must not hide the first section header, and it is written
    // back.
    if (raw_.startsWith("\xEF\xBB\xBF")) {
        byteOrderMark_ = true;
        raw_.remove(0, 3);
    }
    // The decoder reports invalid bytes; decoding piece by piece keeps the
    // probe small.
    QStringDecoder utf8(QStringDecoder::Utf8);
    constexpr qsizetype kPiece = 1 << 16;
    for (qsizetype at = 0; at < raw_.size() && !utf8.hasError(); at += kPiece) {
        const QString piece = utf8.decode(QByteArrayView(raw_).sliced(at, qMin(kPiece, raw_.size() - at)));
        Q_UNUSED(piece);
    }
    if (utf8.hasError())
        encoding_ = Encoding::Windows1251;
    loading([&] { parseBytes(); });
    return true;
}

void IniFile::parseBytes() {
    const char* data = raw_.constData();
    const qsizetype size = raw_.size();
    // The records are made to measure: a vector grown by doubling would
    // hold up to twice what the lines need.
    size_t lineCount = 1, headerCount = 0;
    bool lineStart = true;
    for (qsizetype i = 0; i < size; ++i) {
        const char c = data[i];
        if (c == '\n' || (c == '\r' && (i + 1 == size || data[i + 1] != '\n'))) {
            lineCount += 1;
            lineStart = true;
        } else if (c == '\r') {
            lineStart = true;
        } else if (lineStart && c != ' ' && c != '\t') {
            headerCount += c == '[' ? 1 : 0;
            lineStart = false;
        }
    }
    admit(raw_.capacity() + qint64(lineCount - qMin(lineCount, headerCount)) * qint64(sizeof(Line)) +
          qint64(headerCount + 1) * qint64(sizeof(Section)));
    lines_.reserve(lineCount - qMin(lineCount, headerCount));
    sections_.reserve(headerCount + 1);
    const quint8 first = forEachLine(data, size, [&](qsizetype from, qsizetype end, quint8 eol) {
        Line line{from, lineLength(end - from), 0, eol};
        const TLineKind kind = isAscii(data + from, end - from)
                                   ? classify(QLatin1StringView(data + from, end - from), nullptr)
                                   : classify(QStringView(lineText(line)), nullptr);
        if (kind == TLineKind::Entry)
            line.flags |= kEntry;
        addLine(line, kind == TLineKind::Header);
    });
    eol_ = first == EolNone ? quint8(EolLF) : first; // new lines end like the file's first line
}

void IniFile::addLine(const Line& line, bool header) {
    if (header) {
        Section s;
        s.header = line;
        s.first = quint32(lines_.size());
        sections_.push_back(std::move(s));
        return;
    }
    if (sections_.empty()) {
        Section lead;
        lead.header.flags = kLeading;
        sections_.push_back(std::move(lead));
    }
    if (lines_.size() >= std::numeric_limits<quint32>::max())
        throw std::length_error("ini file with too many lines");
    lines_.push_back(line);
    ++sections_.back().count;
}

// text_ := text, and its lines, split at each line end (new lines end like
// the first).
void IniFile::parseText(const QString& text) {
    clear();
    loading([&] { parseTextLines(text); });
}

void IniFile::parseTextLines(const QString& text) {
    // Every line takes a record at least (a header a section's, larger).
    admit(2 * qint64(text.size()) + (qint64(text.count(u'\n')) + qint64(text.count(u'\r')) + 1) * qint64(sizeof(Line)));
    text_ = text;
    const char16_t* chars = reinterpret_cast<const char16_t*>(text_.utf16());
    const quint8 first = forEachLine(chars, text_.size(), [&](qsizetype from, qsizetype end, quint8 eol) {
        Line line{from, lineLength(end - from), kText, eol};
        const TLineKind kind = classify(QStringView(text_).mid(from, end - from), nullptr);
        if (kind == TLineKind::Entry)
            line.flags |= kEntry;
        addLine(line, kind == TLineKind::Header);
    });
    eol_ = first == EolNone ? quint8(EolLF) : first;
}

void IniFile::setText(const QString& text) {
    byteOrderMark_ = text.startsWith(QChar(0xFEFF));
    parseText(byteOrderMark_ ? text.mid(1) : text);
}

void IniFile::setLines(const QStringList& lines) {
    const quint8 eol = eol_;
    clear();
    loading([&] { setLinesFrom(lines, eol); });
}

void IniFile::setLinesFrom(const QStringList& lines, quint8 eol) {
    qsizetype total = 0;
    for (const QString& l : lines)
        total += l.size();
    admit(2 * qint64(total) + qint64(lines.size()) * qint64(sizeof(Line)));
    text_.reserve(total);
    for (const QString& l : lines) {
        const qsizetype from = text_.size();
        text_ += l;
        Line line{from, lineLength(l.size()), kText, eol};
        const TLineKind kind = classify(QStringView(text_).mid(from, l.size()), nullptr);
        if (kind == TLineKind::Entry)
            line.flags |= kEntry;
        addLine(line, kind == TLineKind::Header);
    }
}

void IniFile::clear() {
    raw_.clear();
    text_.clear();
    written_.clear();
    writtenFree_ = 0;
    lines_.clear();
    sections_.clear();
    sectionTable_.reset();
    bodyBytes_ = 0;
}

// ---- writing -----------------------------------------------------------------

bool IniFile::save() { return saveAs(fileName_); }

QByteArray IniFile::toBytes() const {
    QByteArray data;
    data.reserve(raw_.size() + text_.size() + written_.size() + 16);
    if (byteOrderMark_)
        data += "\xEF\xBB\xBF";
    // A last line without a line end gets one when lines follow it now.
    bool endPending = false;
    auto put = [&](const Line& l) {
        if (endPending)
            data += kEolBytes[eol_];
        if ((l.flags & kWritten) && encoding_ == Encoding::Utf8) {
            data.append(written_.constData() + l.start, l.length);
        } else if (l.flags & (kText | kWritten)) {
            const QString text = lineText(l);
            data += encoding_ == Encoding::Utf8 ? text.toUtf8() : EncodeCp1251(text);
        } else {
            data.append(raw_.constData() + l.start, l.length);
        }
        endPending = l.eol == EolNone;
        data += kEolBytes[l.eol == EolFile ? eol_ : l.eol];
    };
    for (const Section& s : sections_) {
        if (!s.leading())
            put(s.header);
        const LineSpan span = linesOf(s);
        for (size_t i = 0; i < span.count; ++i)
            put(span.lines[i]);
    }
    return data;
}

void IniFile::setFileName(const QString& fileName) {
    if (fileName != fileName_)
        readError_.clear();
    fileName_ = fileName;
}

bool IniFile::saveAs(const QString& fileName) {
    // Written over the file it could not read, the ini would put an empty
    // one, or only what was written into it since, in place of the file's
    // content.
    if (readFailed() && fileName == fileName_) {
        error_ = QStringLiteral("его не удалось прочитать: ") + readError_;
        return false;
    }
    error_.clear();
    if (!base::WriteWholeFile(fileName, toBytes(), &error_))
        return false;
    fileName_ = fileName;
    return true;
}

// ---- lines ---------------------------------------------------------------------

QString IniFile::lineText(const Line& l) const {
    if (l.flags & kWritten)
        return QString::fromUtf8(written_.constData() + l.start, l.length);
    if (l.flags & kText)
        return text_.mid(l.start, l.length);
    const QByteArrayView bytes(raw_.constData() + l.start, l.length);
    return encoding_ == Encoding::Utf8 ? QString::fromUtf8(bytes) : DecodeCp1251(bytes);
}

QString IniFile::keyOf(const Line& l) const {
    const QString text = lineText(l);
    return text.left(text.indexOf(QLatin1Char('='))).trimmed();
}

QString IniFile::valueOf(const Line& l) const {
    const QString text = lineText(l);
    return text.mid(text.indexOf(QLatin1Char('=')) + 1).trimmed();
}

QString IniFile::sectionName(const Section& s) const {
    QString name;
    classify(QStringView(lineText(s.header)), &name);
    return name;
}

IniFile::LineSpan IniFile::linesOf(const Section& s) const {
    if (s.body && s.body->ownLines)
        return {s.body->lines.data(), s.body->lines.size()};
    return {lines_.data() + s.first, s.count};
}

// A section whose lines are the last of lines_ takes new lines there, as
// long as that costs no copy of lines_ it would not have made anyway: there
// is room, or all of the ini was written by the program. So an ini written
// section by section keeps no list of lines per section.
bool IniFile::growsInPlace(const Section& s) const {
    return !(s.body && s.body->ownLines) && size_t(s.first) + s.count == lines_.size() &&
           (lines_.size() < lines_.capacity() || (raw_.isEmpty() && text_.isEmpty()));
}

size_t IniFile::linesCapacity() const { return lines_.size() + lines_.size() / 2 + 16; }

std::vector<IniFile::Line>& IniFile::ownLinesOf(Section& s) {
    if (!s.body)
        s.body = std::make_unique<Body>();
    if (!s.body->ownLines) {
        s.body->lines.assign(lines_.begin() + s.first, lines_.begin() + s.first + s.count);
        s.body->ownLines = true;
    }
    return s.body->lines;
}

IniFile::Line IniFile::writtenLine(const QString& text, quint8 flags, quint8 eol) {
    const QByteArray utf8 = text.toUtf8();
    const qint64 start = written_.size();
    const qint64 capacity = writtenCapacity(start, written_.capacity(), start + utf8.size());
    if (capacity > written_.capacity())
        written_.reserve(capacity);
    written_.append(utf8.constData(), utf8.size());
    return Line{start, lineLength(utf8.size()), quint8(flags | kWritten), eol};
}

void IniFile::releaseLine(const Line& l) {
    if (l.flags & kWritten)
        writtenFree_ += l.length;
}

// Every written line lies in a section's header or among its lines, in
// lines_ or its own; the sections' spans of lines_ never overlap, so each
// line moves once. Spans of lines_ no section refers to any more are left.
void IniFile::packWritten() {
    if (writtenFree_ < kPackSlack || writtenFree_ <= written_.size() - writtenFree_)
        return;
    QByteArray packed;
    packed.reserve(written_.size() - writtenFree_);
    auto move = [&](Line& l) {
        if (!(l.flags & kWritten))
            return;
        const qint64 start = packed.size();
        packed.append(written_.constData() + l.start, l.length);
        l.start = start;
    };
    for (Section& s : sections_) {
        move(s.header);
        if (s.body && s.body->ownLines)
            for (Line& l : s.body->lines)
                move(l);
        else
            for (size_t i = 0; i < s.count; ++i)
                move(lines_[s.first + i]);
    }
    written_ = std::move(packed);
    writtenFree_ = 0;
}

QStringList IniFile::lines() const {
    QStringList out;
    for (const Section& s : sections_) {
        if (!s.leading())
            out << lineText(s.header);
        const LineSpan span = linesOf(s);
        for (size_t i = 0; i < span.count; ++i)
            out << lineText(span.lines[i]);
    }
    return out;
}

qint64 IniFile::memoryUse() const {
    return qint64(sizeof(IniFile)) + raw_.capacity() + qint64(text_.capacity()) * 2 + written_.capacity() +
           qint64(lines_.capacity() * sizeof(Line) + sections_.capacity() * sizeof(Section)) + bodyBytes_ +
           (sectionTable_ ? sectionTable_->bytes() : 0);
}

qint64 IniFile::writeGrowth(const QString& section, qsizetype characters) const {
    const qsizetype i = findSectionIndex(section);
    // A character takes at most three bytes of UTF-8; a new section's header is written too.
    const qint64 text = 3 * (qint64(characters) + (i < 0 ? section.size() + 2 : 0));
    const qint64 size = written_.size();
    qint64 bytes = writtenCapacity(size, written_.capacity(), size + text) - written_.capacity() + 64;
    // The lines grow in place (lines_ by half when full), or the first change
    // of a section gives it a list of its own lines.
    Section fresh;
    fresh.first = quint32(lines_.size());
    const Section& s = i < 0 ? fresh : sections_[size_t(i)];
    if (growsInPlace(s))
        bytes += lines_.size() < lines_.capacity() ? 0 : qint64(linesCapacity() - lines_.capacity()) * qint64(sizeof(Line));
    else if (!s.body || !s.body->ownLines)
        bytes += qint64(sizeof(Body)) + qint64(s.count + 1) * qint64(sizeof(Line)) * 2;
    else
        bytes += qint64(s.body->lines.size() + 1) * qint64(sizeof(Line));
    if (s.body && s.body->keys)
        bytes += s.body->keys->bytes();
    if (i < 0) {
        // A new section's record, and the table of section names when it grows.
        bytes += sections_.size() < sections_.capacity()
                     ? 0
                     : qint64(sectionsCapacity(sections_.size()) - sections_.capacity()) * qint64(sizeof(Section));
        if (sectionTable_)
            bytes += sectionTable_->bytes();
    }
    return bytes;
}

// ---- names ---------------------------------------------------------------------

void IniFile::setCaseSensitive(bool on) {
    caseSensitive_ = on;
    sectionTable_.reset();
    for (Section& s : sections_)
        if (s.body && s.body->keys) {
            bodyBytes_ -= s.body->keys->bytes();
            s.body->keys.reset();
        }
}

bool IniFile::same(const QString& a, const QString& b) const {
    return a.compare(b, caseSensitive_ ? Qt::CaseSensitive : Qt::CaseInsensitive) == 0;
}

// Each character case folded on its own, as the case-insensitive comparison
// folds it (a surrogate pair as one character): names it holds equal have
// the same key.
QString IniFile::nameKey(const QString& name) const {
    if (caseSensitive_)
        return name;
    QString key = name;
    char16_t* d = reinterpret_cast<char16_t*>(key.data());
    const qsizetype n = key.size();
    for (qsizetype i = 0; i < n; ++i) {
        if (QChar::isHighSurrogate(d[i]) && i + 1 < n && QChar::isLowSurrogate(d[i + 1])) {
            const char32_t folded = QChar::toCaseFolded(QChar::surrogateToUcs4(d[i], d[i + 1]));
            d[i] = QChar::highSurrogate(folded);
            d[i + 1] = QChar::lowSurrogate(folded);
            ++i;
        } else {
            d[i] = char16_t(QChar::toCaseFolded(char32_t(d[i])));
        }
    }
    return key;
}

quint32 IniFile::nameHash(const QString& name) const { return quint32(qHash(nameKey(name))); }

const IniFile::NameTable& IniFile::keyTable(const Section& s) const {
    Body& body = *s.body;
    if (!body.keys) {
        body.keys.emplace();
        const LineSpan span = linesOf(s);
        for (size_t i = 0; i < span.count; ++i)
            if (span.lines[i].isEntry())
                body.keys->insert(nameHash(keyOf(span.lines[i])), i);
        bodyBytes_ += body.keys->bytes();
    }
    return *body.keys;
}

qsizetype IniFile::findKey(const Section& s, const QString& key) const {
    const LineSpan span = linesOf(s);
    if (span.count <= kScanLimit) {
        for (size_t i = 0; i < span.count; ++i)
            if (span.lines[i].isEntry() && same(keyOf(span.lines[i]), key))
                return qsizetype(i);
        return -1;
    }
    if (!s.body) {
        // Only the table is made; the lines stay where they are.
        Section& owner = const_cast<Section&>(s);
        owner.body = std::make_unique<Body>();
        bodyBytes_ += owner.body->bytes();
    }
    const NameTable& table = keyTable(s);
    if (table.cells.empty())
        return -1; // a section of comments and blank lines only
    const quint32 hash = nameHash(key);
    const size_t mask = table.cells.size() - 1;
    size_t best = size_t(-1);
    for (size_t i = hash & mask; table.cells[i]; i = (i + 1) & mask) {
        const quint64 slot = table.cells[i];
        const size_t at = size_t(quint32(slot)) - 1;
        if (quint32(slot >> 32) == hash && at < best && same(keyOf(span.lines[at]), key))
            best = at;
    }
    return best == size_t(-1) ? -1 : qsizetype(best);
}

qsizetype IniFile::findSectionIndex(const QString& name) const {
    if (!sectionTable_) {
        sectionTable_.emplace();
        for (size_t i = 0; i < sections_.size(); ++i)
            if (!sections_[i].leading())
                sectionTable_->insert(nameHash(sectionName(sections_[i])), i);
    }
    if (sectionTable_->cells.empty())
        return -1;
    const QString n = name.trimmed();
    const quint32 hash = nameHash(n);
    const size_t mask = sectionTable_->cells.size() - 1;
    size_t best = size_t(-1);
    for (size_t i = hash & mask; sectionTable_->cells[i]; i = (i + 1) & mask) {
        const quint64 slot = sectionTable_->cells[i];
        const size_t at = size_t(quint32(slot)) - 1;
        if (quint32(slot >> 32) == hash && at < best && same(sectionName(sections_[at]), n))
            best = at;
    }
    return best == size_t(-1) ? -1 : qsizetype(best);
}

const IniFile::Section* IniFile::findSection(const QString& name) const {
    const qsizetype i = findSectionIndex(name);
    return i < 0 ? nullptr : &sections_[size_t(i)];
}

IniFile::Section* IniFile::findSection(const QString& name) {
    const qsizetype i = findSectionIndex(name);
    return i < 0 ? nullptr : &sections_[size_t(i)];
}

// ---- queries -------------------------------------------------------------------

QStringList IniFile::sections() const {
    QStringList out;
    for (const Section& s : sections_)
        if (!s.leading())
            out << sectionName(s);
    return out;
}

bool IniFile::sectionExists(const QString& section) const { return findSection(section) != nullptr; }

QStringList IniFile::keys(const QString& section) const {
    QStringList out;
    if (const Section* s = findSection(section)) {
        const LineSpan span = linesOf(*s);
        for (size_t i = 0; i < span.count; ++i)
            if (span.lines[i].isEntry())
                out << keyOf(span.lines[i]);
    }
    return out;
}

QStringList IniFile::sectionValues(const QString& section) const {
    QStringList out;
    if (const Section* s = findSection(section)) {
        const LineSpan span = linesOf(*s);
        for (size_t i = 0; i < span.count; ++i)
            if (span.lines[i].isEntry())
                out << keyOf(span.lines[i]) + QLatin1Char('=') + valueOf(span.lines[i]);
    }
    return out;
}

bool IniFile::keyExists(const QString& section, const QString& key) const {
    const Section* s = findSection(section);
    return s && findKey(*s, key.trimmed()) >= 0;
}

QString IniFile::readString(const QString& section, const QString& key, const QString& def) const {
    const Section* s = findSection(section);
    if (!s)
        return def;
    const qsizetype i = findKey(*s, key.trimmed());
    return i < 0 ? def : valueOf(linesOf(*s).lines[i]);
}

// ---- edits ---------------------------------------------------------------------

void IniFile::writeString(const QString& section, const QString& key, const QString& value) {
    qsizetype si = findSectionIndex(section);
    if (si < 0) {
        const QString name = section.trimmed();
        Section n;
        n.header = writtenLine(QLatin1Char('[') + name + QLatin1Char(']'), 0, EolFile);
        n.first = quint32(lines_.size());
        if (sections_.size() == sections_.capacity())
            sections_.reserve(sectionsCapacity(sections_.size()));
        sections_.push_back(std::move(n));
        si = qsizetype(sections_.size() - 1);
        if (sectionTable_)
            sectionTable_->insert(nameHash(name), size_t(si));
    }
    Section& s = sections_[size_t(si)];
    const QString k = key.trimmed();
    const QString v = value.trimmed();
    const qsizetype found = findKey(s, k);
    const qint64 before = s.body ? s.body->bytes() : 0;
    // The section's lines: at the end of lines_ while it grows there, else its own.
    const bool inPlace = growsInPlace(s);
    std::vector<Line>* lines = nullptr;
    size_t base = 0;
    if (found >= 0) {
        const Line old = linesOf(s).lines[found];
        if (valueOf(old) == v)
            return; // unchanged: the line keeps its bytes
        lines = inPlace ? &lines_ : &ownLinesOf(s);
        base = inPlace ? s.first : 0;
        const QString text = keyOf(old) + QLatin1Char('=') + v;
        releaseLine(old);
        (*lines)[base + size_t(found)] = writtenLine(text, kEntry, old.eol);
    } else {
        // New keys go after the last entry, ahead of trailing blank lines;
        // only those blank lines move, so the key table stays right.
        if (inPlace) {
            if (lines_.size() >= std::numeric_limits<quint32>::max())
                throw std::length_error("ini file with too many lines");
            if (lines_.size() == lines_.capacity())
                lines_.reserve(linesCapacity());
        }
        lines = inPlace ? &lines_ : &ownLinesOf(s);
        base = inPlace ? s.first : 0;
        size_t at = inPlace ? s.count : lines->size();
        while (at > 0 && !(*lines)[base + at - 1].isEntry() && lineText((*lines)[base + at - 1]).trimmed().isEmpty())
            --at;
        const Line line = writtenLine(k + QLatin1Char('=') + v, kEntry, EolFile);
        lines->insert(lines->begin() + qsizetype(base + at), line);
        if (inPlace)
            ++s.count;
        if (s.body && s.body->keys)
            s.body->keys->insert(nameHash(k), at);
    }
    bodyBytes_ += (s.body ? s.body->bytes() : 0) - before;
    packWritten();
}

void IniFile::deleteKey(const QString& section, const QString& key) {
    Section* s = findSection(section);
    if (!s)
        return;
    const qsizetype found = findKey(*s, key.trimmed());
    if (found < 0)
        return;
    const qint64 before = s->body ? s->body->bytes() : 0;
    std::vector<Line>& lines = ownLinesOf(*s);
    releaseLine(lines[size_t(found)]);
    lines.erase(lines.begin() + found);
    s->body->keys.reset();
    bodyBytes_ += s->body->bytes() - before;
    packWritten();
}

void IniFile::eraseSection(const QString& section) {
    const qsizetype i = findSectionIndex(section);
    if (i < 0)
        return;
    Section& s = sections_[size_t(i)];
    releaseLine(s.header);
    const LineSpan span = linesOf(s);
    for (size_t k = 0; k < span.count; ++k)
        releaseLine(span.lines[k]);
    if (s.body)
        bodyBytes_ -= s.body->bytes();
    sections_.erase(sections_.begin() + i);
    sectionTable_.reset();
    packWritten();
}

// ---- typed values --------------------------------------------------------------

int IniFile::readInteger(const QString& section, const QString& key, int def) const {
    QString v = readString(section, key).trimmed();
    bool ok = false;
    int r = v.startsWith('$') ? v.mid(1).toInt(&ok, 16)
            : v.startsWith(QLatin1String("0x"), Qt::CaseInsensitive) ? v.mid(2).toInt(&ok, 16)
                                                                       : v.toInt(&ok);
    return ok ? r : def;
}

void IniFile::writeInteger(const QString& section, const QString& key, int value) {
    writeString(section, key, QString::number(value));
}

bool IniFile::readBool(const QString& section, const QString& key, bool def) const {
    QString v = readString(section, key).trimmed();
    if (v.isEmpty())
        return def;
    if (v.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
        return true;
    if (v.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
        return false;
    bool ok = false;
    int n = v.toInt(&ok);
    return ok ? n != 0 : def;
}

void IniFile::writeBool(const QString& section, const QString& key, bool value) {
    writeString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

double IniFile::readFloat(const QString& section, const QString& key, double def) const {
    // A number as writeFloat writes it, its point the decimal point on every
    // machine ("1.250" is one and a quarter under de_DE too), or with the
    // system's decimal separator (base/numbertext.h).
    return base::ReadPointNumber(readString(section, key)).value_or(def);
}

void IniFile::writeFloat(const QString& section, const QString& key, double value) {
    // Always with a point (QString::number ignores every locale): the file
    // reads the same on every machine.
    writeString(section, key, QString::number(value, 'g', 17));
}

QByteArray IniFile::readBinary(const QString& section, const QString& key) const {
    return QByteArray::fromHex(readString(section, key).toLatin1());
}

void IniFile::writeBinary(const QString& section, const QString& key, const QByteArray& data) {
    writeString(section, key, QString::fromLatin1(data.toHex().toUpper()));
}

} // namespace tamsel::ini
