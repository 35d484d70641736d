// Writing and reading templates and prepared reports (see repxml.h).
#include "platform/report/repxml.h"

#include "base/fileoutput.h"
#include "base/memoryreserve.h"
#include "base/systemreason.h"
#include "platform/report/repcommon.h"
#include "platform/report/reptemplate.h"
#include "platform/report/reputf8check.h"

#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QHash>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>
#include <cctype>
#include <cmath>

namespace tamsel::report {

namespace {

// Root element names. The reader compares the document's first element with the one asked for, and
// its messages pick the report kind by comparing the expected root with kTemplateRoot.
const QString kTemplateRoot = QStringLiteral("tamsel-report");
const QString kPreparedRoot = QStringLiteral("tamsel-prepared-report");

// Bytes as whole megabytes, rounded up.
QString megabytes(qint64 bytes) { return QString::number((bytes + (1 << 20) - 1) >> 20); }

// The XML 1.0 character test for one UTF-16 unit: tab, line feed, carriage return, and anything
// from space up except U+FFFE and U+FFFF. Surrogate units pass here and are judged as pairs by
// xmlClean.
bool xmlChar(char16_t c) { return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c != 0xFFFE && c != 0xFFFF); }

// The text with every character XML cannot hold made U+FFFD: control
// characters, U+FFFE, U+FFFF and halves of surrogate pairs that stand alone
// (a reader refuses a document that holds one).
QString xmlClean(const QString& text) {
    // Replaces unit for unit, so the length stays the same: a text of a, U+0001, b comes out as a,
    // U+FFFD, b.
    QString out = text;
    const qsizetype n = out.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = out.at(i);
        // A high surrogate followed by a low one is a valid pair: both units are kept and the loop
        // steps over the second.
        if (c.isHighSurrogate() && i + 1 < n && out.at(i + 1).isLowSurrogate()) {
            ++i;
            continue;
        }
        // Reaching here, a surrogate stands alone: a high one at the end or before a non-low unit,
        // or a low one with no high one before it.
        if (c.isSurrogate() || !xmlChar(c.unicode()))
            out[i] = QChar(0xFFFD);
    }
    return out;
}

// Text content: a carriage return as a character reference (readers would
// turn a raw one into a line feed), the rest as xmlClean leaves it.
void writeText(QXmlStreamWriter& w, const QString& text) {
    // xmlClean leaves carriage returns alone, so splitting on them here is what escapes them. For
    // example, "a\r\nb" is written as a, then &#13;, then the line feed and b, and it reads back
    // with the carriage return intact.
    const QStringList lines = xmlClean(text).split(QLatin1Char('\r'));
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (i > 0)
            w.writeEntityReference(QStringLiteral("#13"));
        w.writeCharacters(lines.at(i));
    }
}

// Attribute values pass through xmlClean too, so a name or expression holding a control character
// is saved with U+FFFD in its place.
void attr(QXmlStreamWriter& w, const char* name, const QString& value) {
    w.writeAttribute(QLatin1String(name), xmlClean(value));
}
void attr(QXmlStreamWriter& w, const char* name, double value) {
    w.writeAttribute(QLatin1String(name), NumberToText(value));
}
// Only the exact words true and false are written, and they are the only ones boolean() accepts on
// the reading side.
void attrBool(QXmlStreamWriter& w, const char* name, bool value) {
    w.writeAttribute(QLatin1String(name), value ? QStringLiteral("true") : QStringLiteral("false"));
}

// Left is also the answer for any value outside the enumeration; readView maps the four names
// back.
const char* hAlignName(TRepHAlign a) {
    switch (a) {
    case TRepHAlign::Right: return "right";
    case TRepHAlign::Center: return "center";
    case TRepHAlign::Justify: return "justify";
    default: return "left";
    }
}
const char* vAlignName(TRepVAlign a) {
    switch (a) {
    case TRepVAlign::Center: return "center";
    case TRepVAlign::Bottom: return "bottom";
    default: return "top";
    }
}

// ---------------------------------------------------------------------------
// Writer

class Writer {
public:
    // Auto-formatting adds indentation between elements. The reader's nextChild passes over text
    // that is only white space, and base64() trims it around image and record data.
    explicit Writer(QByteArray& out) : w_(&out) { w_.setAutoFormatting(true); }

    // Opens the document and its root element; version, title and copies are the attributes that
    // readRoot checks first. It must come before any other element, and end() closes the root.
    void begin(const QString& root, const QString& title, int copies, int version) {
        w_.writeStartDocument();
        w_.writeStartElement(root);
        w_.writeAttribute(QStringLiteral("version"), QString::number(version));
        attr(w_, "title", title);
        w_.writeAttribute(QStringLiteral("copies"), QString::number(copies));
    }
    void end() {
        w_.writeEndElement();
        w_.writeEndDocument();
    }

    // Collects the pictures' data so that each distinct image is written once.
    void collectImages(const std::vector<const TRepView*>& views) {
        // Ids are given from 1 in order of first appearance and keyed by the bytes themselves, so
        // equal data in separate buffers shares one id. Pictures holding A, B, A get images 1 and
        // 2 and refer to 1, 2, 1. This must run before any view() call, which looks the ids up.
        for (const TRepView* v : views) {
            if (v->Kind() != TRepViewKind::Picture)
                continue;
            const QByteArray& data = static_cast<const TRepPictureView*>(v)->ImageData;
            if (data.isEmpty() || imageIds_.contains(data))
                continue;
            imageIds_.insert(data, int(images_.size()) + 1);
            images_.append(data);
        }
        // No images element is written when no picture holds data; the reader treats the element
        // as optional.
        if (images_.isEmpty())
            return;
        w_.writeStartElement(QStringLiteral("images"));
        for (int i = 0; i < images_.size(); ++i) {
            w_.writeStartElement(QStringLiteral("image"));
            w_.writeAttribute(QStringLiteral("id"), QString::number(i + 1));
            w_.writeCharacters(QString::fromLatin1(images_.at(i).toBase64()));
            w_.writeEndElement();
        }
        w_.writeEndElement();
    }

    // QXmlStreamWriter takes attributes only before an element's first child, so every attribute,
    // the kind-specific ones included, is written before the frame, font and text children.
    void view(const TRepView& v) {
        w_.writeStartElement(ViewKindName(v.Kind()));
        attr(w_, "name", v.Name);
        attr(w_, "left", v.Left);
        attr(w_, "top", v.Top);
        attr(w_, "width", v.Width);
        attr(w_, "height", v.Height);
        // Visible, fill and a memo's stretch are written only when they differ from what readView
        // assumes when they are absent.
        if (!v.Visible)
            attrBool(w_, "visible", false);
        if (!IsNoColor(v.FillColor))
            attr(w_, "fill", ColorToText(v.FillColor));
        switch (v.Kind()) {
        case TRepViewKind::Memo: {
            const auto& m = static_cast<const TRepMemoView&>(v);
            attr(w_, "halign", QLatin1String(hAlignName(m.HAlign)));
            attr(w_, "valign", QLatin1String(vAlignName(m.VAlign)));
            attrBool(w_, "wrap", m.WordWrap);
            if (m.Stretch)
                attrBool(w_, "stretch", true);
            break;
        }
        case TRepViewKind::Picture: {
            const auto& p = static_cast<const TRepPictureView&>(v);
            // A picture without data carries no image attribute and reads back with empty
            // ImageData.
            if (!p.ImageData.isEmpty())
                w_.writeAttribute(QStringLiteral("image"), QString::number(imageIds_.value(p.ImageData)));
            attrBool(w_, "stretch", p.Stretch);
            attrBool(w_, "keep-aspect", p.KeepAspect);
            attrBool(w_, "center", p.Center);
            break;
        }
        case TRepViewKind::CheckBox: {
            const auto& c = static_cast<const TRepCheckBoxView&>(v);
            if (!c.Expression.isEmpty())
                attr(w_, "expression", c.Expression);
            attrBool(w_, "checked", c.Checked);
            attr(w_, "check-color", ColorToText(c.CheckColor));
            break;
        }
        default:
            break;
        }
        // The frame is compared with a default-built one, so a frame element appears only when
        // sides, colour or width differ; without one, the reader keeps the view's default frame.
        const TRepFrame defaults;
        if (v.Frame.Sides != 0 || v.Frame.Color != defaults.Color || v.Frame.Width != defaults.Width) {
            w_.writeStartElement(QStringLiteral("frame"));
            attr(w_, "sides", FrameSidesText(v.Frame.Sides));
            attr(w_, "color", ColorToText(v.Frame.Color));
            attr(w_, "width", v.Frame.Width);
            w_.writeEndElement();
        }
        // A memo always gets a font and a text element. The font's Boolean attributes appear only
        // when true, matching the false the reader assumes when they are absent.
        if (v.Kind() == TRepViewKind::Memo) {
            const auto& m = static_cast<const TRepMemoView&>(v);
            w_.writeStartElement(QStringLiteral("font"));
            attr(w_, "family", m.Font.Family);
            attr(w_, "size", m.Font.Size);
            if (m.Font.Bold) attrBool(w_, "bold", true);
            if (m.Font.Italic) attrBool(w_, "italic", true);
            if (m.Font.Underline) attrBool(w_, "underline", true);
            if (m.Font.StrikeOut) attrBool(w_, "strikeout", true);
            attr(w_, "color", ColorToText(m.Font.Color));
            w_.writeEndElement();
            w_.writeStartElement(QStringLiteral("text"));
            writeText(w_, m.Text);
            w_.writeEndElement();
        }
        w_.writeEndElement();
    }

    // Each variable becomes an element whose type attribute tells readVariables how to parse its
    // text. Dates use the ISO form, and times and date-times the ISO form with milliseconds, the
    // same formats the reader parses with.
    void variables(const TRepVariables& vars) {
        if (vars.Count() == 0)
            return;
        w_.writeStartElement(QStringLiteral("variables"));
        for (int i = 0; i < vars.Count(); ++i) {
            const TRepVariable& v = vars.At(i);
            w_.writeStartElement(QStringLiteral("variable"));
            attr(w_, "name", v.Name);
            QString type, text;
            const QVariant& val = v.Value;
            switch (val.typeId()) {
            case QMetaType::Bool: type = QStringLiteral("boolean"); text = val.toBool() ? QStringLiteral("true") : QStringLiteral("false"); break;
            case QMetaType::Int: case QMetaType::LongLong: case QMetaType::UInt: case QMetaType::Short:
            case QMetaType::UShort: case QMetaType::Char: case QMetaType::SChar: case QMetaType::UChar:
            case QMetaType::Long:
                type = QStringLiteral("integer"); text = QString::number(val.toLongLong()); break;
            // Unsigned long values go through double as number, since the reader parses integer
            // with toLongLong, which cannot hold the largest of them.
            case QMetaType::ULongLong: case QMetaType::ULong:
                type = QStringLiteral("number"); text = NumberToText(val.toDouble()); break;
            case QMetaType::Double: case QMetaType::Float:
                type = QStringLiteral("number"); text = NumberToText(val.toDouble()); break;
            case QMetaType::QDate: type = QStringLiteral("date"); text = val.toDate().toString(Qt::ISODate); break;
            case QMetaType::QDateTime: type = QStringLiteral("datetime"); text = val.toDateTime().toString(Qt::ISODateWithMs); break;
            case QMetaType::QTime: type = QStringLiteral("time"); text = val.toTime().toString(Qt::ISODateWithMs); break;
            // Any other type is saved as its toString text; an invalid or null variant gets type
            // null and no text.
            default:
                if (val.isNull() || !val.isValid()) type = QStringLiteral("null");
                else { type = QStringLiteral("text"); text = val.toString(); }
            }
            // The type is left out only for a non-literal empty text, which the reader's default
            // reads back as empty text. An empty literal keeps type="text" beside literal="true".
            if (!(type == QLatin1String("text") && text.isEmpty() && !v.Literal))
                attr(w_, "type", type);
            if (v.Literal)
                attrBool(w_, "literal", true);
            writeText(w_, text);
            w_.writeEndElement();
        }
        w_.writeEndElement();
    }

    void dialog(const std::vector<std::unique_ptr<TRepNonVisualObject>>& objects) {
        if (objects.empty())
            return;
        w_.writeStartElement(QStringLiteral("dialog"));
        for (const auto& o : objects) {
            // The record is built before the object's element is opened, and an error from
            // SaveRecord is rethrown with the object's name put before its message.
            TRepRecordWriter record;
            try {
                o->SaveRecord(record);
            } catch (const ERepError& e) {
                throw ERepError(QStringLiteral("Объект %1 не сохранен: %2").arg(o->Name, e.message()));
            }
            w_.writeStartElement(QStringLiteral("object"));
            attr(w_, "class", o->ClassName());
            attr(w_, "name", o->Name);
            attr(w_, "left", o->Left);
            attr(w_, "top", o->Top);
            attr(w_, "width", o->Width);
            attr(w_, "height", o->Height);
            w_.writeAttribute(QStringLiteral("flags"), QString::number(o->Flags));
            w_.writeAttribute(QStringLiteral("restrictions"), QString::number(o->Restrictions));
            // The version is written as major.minor, such as 2.0; readDialog splits it on the dot
            // and checks each part.
            w_.writeAttribute(QStringLiteral("version"),
                              QStringLiteral("%1.%2").arg(o->VersionMajor).arg(o->VersionMinor));
            // Memo lines are joined with line feeds, and readDialog splits the text on them again.
            if (!o->Memo.isEmpty()) {
                w_.writeStartElement(QStringLiteral("memo"));
                writeText(w_, o->Memo.join(QLatin1Char('\n')));
                w_.writeEndElement();
            }
            // The record is base64 text in its own element, left out when the object wrote no
            // bytes; in that case LoadRecord gets an empty buffer on reading.
            if (!record.Data().isEmpty())
                w_.writeTextElement(QStringLiteral("record"), QString::fromLatin1(record.Data().toBase64()));
            w_.writeEndElement();
        }
        w_.writeEndElement();
    }

    QXmlStreamWriter& stream() { return w_; }

private:
    QXmlStreamWriter w_;
    QHash<QByteArray, int> imageIds_;
    QList<QByteArray> images_;
};

// The lowest version holding the marks of these views and bands.
int versionFor(const std::vector<const TRepView*>& views, const std::vector<const TRepBand*>& bands) {
    // Returns 2 as soon as it finds a stretched memo, a repeating header or a band with
    // KeepWithData off, and the first format version otherwise. The version attribute therefore
    // rises only when these marks are written.
    for (const TRepView* v : views)
        if (v->Kind() == TRepViewKind::Memo && static_cast<const TRepMemoView*>(v)->Stretch)
            return 2;
    for (const TRepBand* b : bands)
        if (b->RepeatHeader || !b->KeepWithData)
            return 2;
    return kRepFormatFirstVersion;
}

// Shared by template pages and prepared pages. readPageMargins reads these back and limits each
// margin to the larger side of the paper.
void writePageAttributes(QXmlStreamWriter& w, TRepOrientation o, double l, double t, double r, double b) {
    attr(w, "orientation", o == TRepOrientation::Landscape ? QStringLiteral("landscape") : QStringLiteral("portrait"));
    attr(w, "left-margin", l);
    attr(w, "top-margin", t);
    attr(w, "right-margin", r);
    attr(w, "bottom-margin", b);
}

} // namespace

// Collects bands and views first, because the root's version and the image table depend on all of
// them. It then writes variables, images, dialog and pages in that order; readTemplate accepts
// images only before the first page.
QByteArray TRepReport::SaveToXml() const {
    QByteArray out;
    Writer wr(out);
    QXmlStreamWriter& w = wr.stream();
    std::vector<const TRepView*> all;
    std::vector<const TRepBand*> bands;
    for (const auto& p : Pages)
        for (const auto& b : p->Bands) {
            bands.push_back(b.get());
            for (const auto& v : b->Objects)
                all.push_back(v.get());
        }
    wr.begin(kTemplateRoot, Title, Copies, versionFor(all, bands));
    wr.variables(Variables);
    wr.collectImages(all);
    wr.dialog(dialogObjects_);
    for (const auto& p : Pages) {
        w.writeStartElement(QStringLiteral("page"));
        attr(w, "name", p->Name);
        attr(w, "paper", p->Paper);
        attr(w, "paper-width", p->PaperWidth);
        attr(w, "paper-height", p->PaperHeight);
        writePageAttributes(w, p->Orientation, p->LeftMargin, p->TopMargin, p->RightMargin, p->BottomMargin);
        // Bands keep their stored order in the document, which the layout order uses to break ties
        // of Top.
        for (const auto& b : p->Bands) {
            w.writeStartElement(QStringLiteral("band"));
            attr(w, "name", b->Name);
            attr(w, "type", BandTypeName(b->Type));
            attr(w, "top", b->Top);
            attr(w, "height", b->Height);
            if (!b->DataSet.isEmpty())
                attr(w, "dataset", b->DataSet);
            if (!b->Condition.isEmpty())
                attr(w, "condition", b->Condition);
            if (b->RepeatHeader)
                attrBool(w, "repeat-header", true);
            if (!b->KeepWithData)
                attrBool(w, "keep-with-data", false);
            for (const auto& v : b->Objects)
                wr.view(*v);
            w.writeEndElement();
        }
        w.writeEndElement();
    }
    wr.end();
    return out;
}

// Saving and loading grow with the report: each page is a safe point of
// the memory reserve (base/memoryreserve.h).
QByteArray TRepPreparedReport::SaveToXml() const {
    base::TMemoryReserveScope reserve;
    QByteArray out;
    Writer wr(out);
    QXmlStreamWriter& w = wr.stream();
    std::vector<const TRepView*> all;
    for (const auto& p : Pages)
        for (const auto& v : p->Objects)
            all.push_back(v.get());
    // Prepared pages hold no bands, so only stretched memos can raise the version here.
    wr.begin(kPreparedRoot, Title, Copies, versionFor(all, {}));
    wr.collectImages(all);
    for (const auto& p : Pages) {
        base::CheckMemoryReserve();
        w.writeStartElement(QStringLiteral("page"));
        attr(w, "width", p->Width);
        attr(w, "height", p->Height);
        writePageAttributes(w, p->Orientation, p->LeftMargin, p->TopMargin, p->RightMargin, p->BottomMargin);
        for (const auto& v : p->Objects)
            wr.view(*v);
        w.writeEndElement();
    }
    wr.end();
    return out;
}

void TRepPreparedReport::SaveToFile(const QString& fileName) const {
    // A file the program would refuse to open is not written.
    const QByteArray xml = SaveToXml();
    // The whole document is built in memory before its size is known. megabytes rounds up, so a
    // document one byte over one megabyte is reported as 2 MB.
    if (xml.size() > kRepMaxPreparedFileBytes)
        throw ERepError(QStringLiteral("Подготовленный отчет не сохранен в файл %1: он занял бы %2 МБ, а подготовленный "
                                       "отчет занимает не более %3 МБ")
                            .arg(fileName, megabytes(xml.size()), megabytes(kRepMaxPreparedFileBytes)));
    QString reason;
    // WriteWholeFile returns false and fills reason on failure; the two become an ERepError naming
    // the file.
    if (!base::WriteWholeFile(fileName, xml, &reason))
        throw ERepError(QStringLiteral("Не удалось записать файл %1: %2").arg(fileName, reason));
}

// ---------------------------------------------------------------------------
// Reader

class TRepXmlReader {
public:
    // Reading from memory, the reader keeps a pointer to the data, which must outlive it, so that
    // refuseDamagedText can check the whole document again. Reading from a device, it relies on
    // the check the device feeds.
    TRepXmlReader(const QByteArray& data, const QString& root) : r_(data), root_(root), data_(&data) {}
    // Reads the device as it parses: the root element is checked when the
    // head of the file has been read, before the rest is. utf8 has been fed
    // every byte read from the device.
    TRepXmlReader(QIODevice* device, const QString& root, const TRepUtf8Check& utf8)
        : r_(device), root_(root), utf8_(&utf8) {}

    void readTemplate(TRepReport& report);
    std::unique_ptr<TRepPreparedReport> readPrepared();

private:
    // A parser error caused by bytes that are not UTF-8 is reported as damaged text instead, since
    // failOnDamagedText throws first. Otherwise the message carries the parser's current line.
    [[noreturn]] void fail(const QString& what) {
        failOnDamagedText();
        throw ERepFormatError(QStringLiteral("Файл отчета поврежден (строка %1): %2").arg(r_.lineNumber()).arg(what));
    }
    // A document that is UTF-8 (so declared, or by default), is a report
    // document of the kind asked for and holds bytes that are not UTF-8 is
    // refused as damaged text, the message naming the line of the first
    // such byte, wherever the parser was. failOnDamagedText asks where the
    // parser failed (other failures go on as they are), refuseDamagedText
    // where it read the document to its end (the parser lets a sequence cut
    // off at the end pass).
    void failOnDamagedText() {
        if (r_.hasError())
            refuseDamagedText();
    }
    void refuseDamagedText();
    bool utf8Document(const QByteArray& head) const;
    // Whether the first element of the head is the root asked for, in a
    // document whose declaration names no other encoding than UTF-8.
    bool headHoldsRoot(const QByteArray& head) const;
    // The next start element inside the current one; false at its end.
    bool nextChild();
    void skipToEnd() { r_.skipCurrentElement(); }
    QString name() const { return r_.name().toString(); }
    [[noreturn]] void unexpected() { fail(QStringLiteral("лишний элемент <%1>").arg(name())); }

    // Returns the default only for an absent attribute; one that is present but empty gives an
    // empty text.
    QString text(const char* attrName, const QString& def = QString()) const {
        const QXmlStreamAttributes a = r_.attributes();
        return a.hasAttribute(QLatin1String(attrName)) ? a.value(QLatin1String(attrName)).toString() : def;
    }
    bool has(const char* attrName) const { return r_.attributes().hasAttribute(QLatin1String(attrName)); }
    // An absent attribute yields the default with no range check. A present one must parse, be
    // finite and lie within min..max: with min 0, width="-3" or "inf" fails.
    double number(const char* attrName, double def, double min, double max) {
        if (!has(attrName))
            return def;
        bool ok = false;
        const double d = text(attrName).toDouble(&ok);
        if (!ok || !std::isfinite(d) || d < min || d > max)
            fail(QStringLiteral("атрибут %1=\"%2\" не число от %3 до %4")
                     .arg(QLatin1String(attrName), text(attrName))
                     .arg(min)
                     .arg(max));
        return d;
    }
    // The same rule holds for integers: copies="1000" fails against 1..999, and copies="2.5" fails
    // to parse.
    int integer(const char* attrName, int def, int min, int max) {
        if (!has(attrName))
            return def;
        bool ok = false;
        const int i = text(attrName).toInt(&ok);
        if (!ok || i < min || i > max)
            fail(QStringLiteral("атрибут %1=\"%2\" не целое число от %3 до %4")
                     .arg(QLatin1String(attrName), text(attrName))
                     .arg(min)
                     .arg(max));
        return i;
    }
    // Letter case counts: "True" or "1" fails the document.
    bool boolean(const char* attrName, bool def) {
        if (!has(attrName))
            return def;
        const QString t = text(attrName);
        if (t == QLatin1String("true"))
            return true;
        if (t == QLatin1String("false"))
            return false;
        fail(QStringLiteral("атрибут %1=\"%2\" не true и не false").arg(QLatin1String(attrName), t));
    }
    // Once the attribute is present, its text must be one that ColorFromText accepts; there is no
    // fallback to the default.
    QRgb color(const char* attrName, QRgb def) {
        if (!has(attrName))
            return def;
        QRgb c = 0;
        if (!ColorFromText(text(attrName), c))
            fail(QStringLiteral("атрибут %1=\"%2\" не цвет").arg(QLatin1String(attrName), text(attrName)));
        return c;
    }
    // Reads to the end of the current element. A child element inside the text is a parser error,
    // which becomes a failure with the parser's message.
    QString elementText() {
        const QString t = r_.readElementText(QXmlStreamReader::ErrorOnUnexpectedElement);
        if (r_.hasError())
            fail(r_.errorString());
        return t;
    }
    // White space around the data is trimmed, and decoding aborts at any character outside base64;
    // a text holding U+FFFD is refused as well.
    QByteArray base64() {
        const QString t = elementText();
        const auto decoded = QByteArray::fromBase64Encoding(t.toLatin1().trimmed(),
                                                            QByteArray::AbortOnBase64DecodingErrors);
        if (!decoded || t.contains(QChar(0xFFFD)))
            fail(QStringLiteral("неверные данные base64"));
        return *decoded;
    }

    void readRoot(QString& title, int& copies);
    // After the root element: nothing but comments and white space.
    void finish() {
        // Every token up to the end of the document is read, so damage after the root is still
        // found; a parser error there fails with the parser's message.
        for (;;) {
            const QXmlStreamReader::TokenType t = r_.readNext();
            if (t == QXmlStreamReader::EndDocument) {
                refuseDamagedText();
                return;
            }
            if (t == QXmlStreamReader::Invalid)
                fail(r_.errorString());
        }
    }
    void readImages();
    std::unique_ptr<TRepView> readView(TRepViewKind kind);
    void readVariables(TRepVariables& vars);
    void readDialog(TRepReport& report);
    void readPageMargins(TRepOrientation& o, double& l, double& t, double& r, double& b, double w, double h);

    // By constructor, the parser works either on the bytes in memory or on the device.
    QXmlStreamReader r_;
    QString root_;
    const QByteArray* data_ = nullptr;     // the document, when read from memory
    const TRepUtf8Check* utf8_ = nullptr;  // else what was read from the device
    // Set once the root matches. Before that, a verdict of damaged text needs headHoldsRoot to
    // find the root in the head.
    bool rootSeen_ = false;
    // Captured at the StartDocument token. It is empty when the declaration names no encoding or
    // was never reached, and empty counts as UTF-8.
    QString encoding_; // as the XML declaration names it, if it does
    // Maps image ids to bytes; readImages fills it and readView consults it for each picture's
    // image attribute.
    QHash<int, QByteArray> images_;
};

// This method only throws; when nothing qualifies it returns, and the caller's own failure goes
// on. Reading from memory, it checks the whole data afresh; reading from a device, the check
// covers what the device has passed so far.
void TRepXmlReader::refuseDamagedText() {
    TRepUtf8Check whole;
    const TRepUtf8Check* check = utf8_;
    if (data_) {
        whole.Feed(*data_);
        whole.Finish();
        check = &whole;
    }
    // The ordinary message stays when no damage was found, or when the head is UTF-16 or UTF-32 or
    // declares another encoding.
    if (!check || !check->Damaged() || !utf8Document(check->Head()))
        return;
    // Before the root was seen, damage counts only when the head shows the expected root, so a
    // file of another kind keeps its not-a-report message.
    if (!rootSeen_ && !headHoldsRoot(check->Head()))
        return;
    throw ERepFormatError(QStringLiteral("Текст отчета поврежден (строка %1): байт 0x%2 не является частью символа UTF-8")
                              .arg(check->Line())
                              .arg(QString::number(check->Byte(), 16).toUpper()));
}

namespace {

// An encoding an XML declaration names UTF-8 (none: UTF-8 by default).
bool Utf8Encoding(QStringView declared) {
    // "utf-8" and "UTF8" match in any letter case; "windows-1251" and "UTF-16" do not.
    return declared.isEmpty() || declared.compare(QLatin1String("UTF-8"), Qt::CaseInsensitive) == 0 ||
           declared.compare(QLatin1String("UTF8"), Qt::CaseInsensitive) == 0;
}

} // namespace

// encoding_ is still empty when the parser failed before the declaration, so such a document is
// taken as UTF-8. A head beginning with FF FE, or with "<" followed by a zero byte, is UTF-16 and
// is not checked.
bool TRepXmlReader::utf8Document(const QByteArray& head) const {
    if (!Utf8Encoding(encoding_))
        return false;
    // UTF-16 and UTF-32 begin with a byte order mark or hold zero bytes
    // in their first character.
    return !head.startsWith("\xFE\xFF") && !head.startsWith("\xFF\xFE") && !head.left(4).contains('\0');
}

bool TRepXmlReader::headHoldsRoot(const QByteArray& head) const {
    // Read up to the first element with the damaged bytes left out: one in
    // the XML declaration or between it and the root element must not hide
    // a root that is there (the replacement character would stand where the
    // parser takes no text at all).
    QString text = QString::fromUtf8(head);
    // fromUtf8 puts U+FFFD for each sequence it cannot decode. Removing them lets a separate
    // parser see the declaration and the first element as if the bad bytes were absent.
    text.remove(QChar::ReplacementCharacter);
    QXmlStreamReader r(text);
    while (!r.atEnd()) {
        const QXmlStreamReader::TokenType t = r.readNext();
        // (A declaration the parser could not read for a damaged byte names
        // its encoding only here.)
        if (t == QXmlStreamReader::StartDocument && !Utf8Encoding(r.documentEncoding()))
            return false;
        // Only the first element counts: its name decides, whatever follows it.
        if (t == QXmlStreamReader::StartElement)
            return r.name() == root_;
        if (t == QXmlStreamReader::Invalid)
            return false;
    }
    return false;
}

// Returns true when positioned on a child's start. The caller must consume that child before
// calling again, with skipToEnd, elementText or its own nextChild loop run until false; otherwise
// the next call would return the child's own children.
bool TRepXmlReader::nextChild() {
    for (;;) {
        const QXmlStreamReader::TokenType t = r_.readNext();
        switch (t) {
        case QXmlStreamReader::StartElement:
            return true;
        case QXmlStreamReader::EndElement:
            return false;
        // Text between elements may only be white space, such as auto-formatting writes.
        case QXmlStreamReader::Characters:
            if (!r_.isWhitespace())
                fail(QStringLiteral("лишний текст"));
            break;
        // fail never returns, so these cases do not fall through.
        case QXmlStreamReader::DTD:
            fail(QStringLiteral("объявления типа документа не допускаются"));
        case QXmlStreamReader::Invalid:
            fail(r_.errorString());
        case QXmlStreamReader::EndDocument:
            fail(QStringLiteral("документ обрывается"));
        default:
            break; // comments, processing instructions
        }
    }
}

// Takes the first element as the root. A document with no element at all is reported as not being
// a report of the kind asked for, unless its bytes are damaged UTF-8. That covers an empty
// document, a parser error, or a declaration alone.
void TRepXmlReader::readRoot(QString& title, int& copies) {
    // Up to the root element.
    for (;;) {
        const QXmlStreamReader::TokenType t = r_.readNext();
        if (t == QXmlStreamReader::StartDocument)
            encoding_ = r_.documentEncoding().toString(); // known at this token only
        if (t == QXmlStreamReader::StartElement)
            break;
        if (t == QXmlStreamReader::DTD)
            fail(QStringLiteral("объявления типа документа не допускаются"));
        if (t == QXmlStreamReader::Invalid || t == QXmlStreamReader::EndDocument) {
            failOnDamagedText();
            const QString kind = root_ == kTemplateRoot ? QStringLiteral("шаблоном отчета")
                                                        : QStringLiteral("подготовленным отчетом");
            throw ERepFormatError(QStringLiteral("Файл не является %1 Tamsel").arg(kind));
        }
    }
    // A well-formed start with another root names the element found, such as html.
    if (name() != root_) {
        const QString kind = root_ == kTemplateRoot ? QStringLiteral("шаблоном отчета") : QStringLiteral("подготовленным отчетом");
        throw ERepFormatError(QStringLiteral("Файл не является %1 Tamsel (в нем <%2>)").arg(kind, name()));
    }
    rootSeen_ = true;
    bool ok = false;
    // version is required: an absent, non-numeric or below-1 value fails. A value above
    // kRepFormatVersion is refused with its own message, which names both versions.
    const int version = text("version").toInt(&ok);
    if (!ok || version < 1)
        fail(QStringLiteral("не указана версия формата"));
    if (version > kRepFormatVersion)
        throw ERepFormatError(
            QStringLiteral("Файл отчета имеет версию формата %1; программа читает версии до %2")
                .arg(version)
                .arg(kRepFormatVersion));
    title = text("title");
    copies = integer("copies", 1, 1, 999);
}

// An absent id returns the default 0 unchecked, and the test below refuses it together with a
// repeated id.
void TRepXmlReader::readImages() {
    while (nextChild()) {
        if (name() != QLatin1String("image"))
            unexpected();
        const int id = integer("id", 0, 1, 1000000);
        if (id == 0 || images_.contains(id))
            fail(QStringLiteral("рисунок без уникального id"));
        images_.insert(id, base64());
    }
}

// All attributes are read first, because attributes() reflects only the current start element and
// nextChild moves past it. Children follow: frame, font and text at most once each, and font and
// text only for memos.
std::unique_ptr<TRepView> TRepXmlReader::readView(TRepViewKind kind) {
    std::unique_ptr<TRepView> v = NewView(kind);
    v->Name = text("name");
    v->Left = number("left", 0, -kMaxUnits, kMaxUnits);
    v->Top = number("top", 0, -kMaxUnits, kMaxUnits);
    // A line may run left or up, so its width and height may be negative; other views need sizes
    // of zero or more.
    v->Width = number("width", 0, kind == TRepViewKind::Line ? -kMaxUnits : 0, kMaxUnits);
    v->Height = number("height", 0, kind == TRepViewKind::Line ? -kMaxUnits : 0, kMaxUnits);
    v->Visible = boolean("visible", true);
    v->FillColor = color("fill", kNoColor);
    if (kind == TRepViewKind::Memo) {
        auto& m = static_cast<TRepMemoView&>(*v);
        const QString h = text("halign", QStringLiteral("left"));
        const QString va = text("valign", QStringLiteral("top"));
        if (h == QLatin1String("left")) m.HAlign = TRepHAlign::Left;
        else if (h == QLatin1String("right")) m.HAlign = TRepHAlign::Right;
        else if (h == QLatin1String("center")) m.HAlign = TRepHAlign::Center;
        else if (h == QLatin1String("justify")) m.HAlign = TRepHAlign::Justify;
        else fail(QStringLiteral("неизвестное выравнивание \"%1\"").arg(h));
        if (va == QLatin1String("top")) m.VAlign = TRepVAlign::Top;
        else if (va == QLatin1String("center")) m.VAlign = TRepVAlign::Center;
        else if (va == QLatin1String("bottom")) m.VAlign = TRepVAlign::Bottom;
        else fail(QStringLiteral("неизвестное выравнивание \"%1\"").arg(va));
        m.WordWrap = boolean("wrap", true);
        m.Stretch = boolean("stretch", false);
    } else if (kind == TRepViewKind::Picture) {
        auto& p = static_cast<TRepPictureView&>(*v);
        // A picture refers to an image by id, so the images element must have been read already.
        // readTemplate and readPrepared accept that element only before the first page.
        if (has("image")) {
            const int id = integer("image", 0, 1, 1000000);
            if (!images_.contains(id))
                fail(QStringLiteral("объект ссылается на отсутствующий рисунок %1").arg(id));
            p.ImageData = images_.value(id);
        }
        p.Stretch = boolean("stretch", true);
        p.KeepAspect = boolean("keep-aspect", true);
        p.Center = boolean("center", true);
    } else if (kind == TRepViewKind::CheckBox) {
        auto& c = static_cast<TRepCheckBoxView&>(*v);
        c.Expression = text("expression");
        c.Checked = boolean("checked", false);
        c.CheckColor = color("check-color", kBlack);
    }
    bool sawFont = false, sawText = false, sawFrame = false;
    while (nextChild()) {
        const QString n = name();
        if (n == QLatin1String("frame") && !sawFrame) {
            sawFrame = true;
            int sides = 0;
            // Words are separated by blanks: "left top" gives frLeft | frTop = 12, and an empty or
            // absent sides attribute gives 0.
            for (const QString& s : text("sides").split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
                if (s == QLatin1String("left")) sides |= frLeft;
                else if (s == QLatin1String("top")) sides |= frTop;
                else if (s == QLatin1String("right")) sides |= frRight;
                else if (s == QLatin1String("bottom")) sides |= frBottom;
                else fail(QStringLiteral("неизвестная сторона рамки \"%1\"").arg(s));
            }
            v->Frame.Sides = sides;
            v->Frame.Color = color("color", kBlack);
            v->Frame.Width = number("width", 1, 0, 1000);
            skipToEnd();
        } else if (n == QLatin1String("font") && kind == TRepViewKind::Memo && !sawFont) {
            sawFont = true;
            TRepFont& f = static_cast<TRepMemoView&>(*v).Font;
            f.Family = text("family", f.Family);
            f.Size = number("size", f.Size, 0.5, 1000);
            f.Bold = boolean("bold", false);
            f.Italic = boolean("italic", false);
            f.Underline = boolean("underline", false);
            f.StrikeOut = boolean("strikeout", false);
            f.Color = color("color", kBlack);
            skipToEnd();
        } else if (n == QLatin1String("text") && kind == TRepViewKind::Memo && !sawText) {
            sawText = true;
            static_cast<TRepMemoView&>(*v).Text = elementText();
        } else {
            unexpected();
        }
    }
    return v;
}

// Each variable needs a non-empty name, and its text is converted by its type (text when absent).
// A conversion that fails names the variable, the type and the text: integer "12x", boolean
// "True", or a date not in ISO form.
void TRepXmlReader::readVariables(TRepVariables& vars) {
    while (nextChild()) {
        if (name() != QLatin1String("variable"))
            unexpected();
        const QString varName = text("name");
        if (varName.isEmpty())
            fail(QStringLiteral("переменная без имени"));
        const QString type = text("type", QStringLiteral("text"));
        const bool literal = boolean("literal", false);
        const QString value = elementText();
        QVariant v;
        bool ok = true;
        if (type == QLatin1String("text")) v = value;
        else if (type == QLatin1String("integer")) v = value.toLongLong(&ok);
        else if (type == QLatin1String("number")) {
            const double d = value.toDouble(&ok);
            // An infinite or NaN result is refused as well.
            ok = ok && std::isfinite(d);
            v = d;
        } else if (type == QLatin1String("boolean")) {
            ok = value == QLatin1String("true") || value == QLatin1String("false");
            v = value == QLatin1String("true");
        } else if (type == QLatin1String("date")) {
            const QDate d = QDate::fromString(value, Qt::ISODate);
            ok = d.isValid();
            v = d;
        } else if (type == QLatin1String("datetime")) {
            const QDateTime d = QDateTime::fromString(value, Qt::ISODateWithMs);
            ok = d.isValid();
            v = d;
        } else if (type == QLatin1String("time")) {
            const QTime t = QTime::fromString(value, Qt::ISODateWithMs);
            ok = t.isValid();
            v = t;
        } else if (type == QLatin1String("null")) v = QVariant();
        else fail(QStringLiteral("неизвестный тип переменной \"%1\"").arg(type));
        if (!ok)
            fail(QStringLiteral("у переменной %1 неверное значение типа %2: \"%3\"").arg(varName, type, value));
        // The variable is put rather than appended: a name repeated in the document keeps its
        // first position and takes the later value.
        vars.Put(varName, v, literal);
    }
}

// Each object is made from its class name and gets its geometry, flags and version. It is added to
// the report and then reads its memo and base64 record; LoadRecord runs with an empty buffer when
// there is no record element.
void TRepXmlReader::readDialog(TRepReport& report) {
    while (nextChild()) {
        if (name() != QLatin1String("object"))
            unexpected();
        const QString className = text("class");
        if (className.isEmpty())
            fail(QStringLiteral("объект без класса"));
        std::unique_ptr<TRepNonVisualObject> o = CreateNonVisualObject(className);
        o->Name = text("name");
        o->Left = number("left", 0, -kMaxUnits, kMaxUnits);
        o->Top = number("top", 0, -kMaxUnits, kMaxUnits);
        o->Width = number("width", 28, 0, kMaxUnits);
        o->Height = number("height", 28, 0, kMaxUnits);
        o->Flags = integer("flags", 0, 0, 0x7fffffff);
        o->Restrictions = integer("restrictions", 0, 0, 0x7fffffff);
        // Absent, the version is 2.0. It must be exactly two dot-separated integers from 0 to 255,
        // so "1.2.3" or "2" fails.
        const QStringList version = text("version", QStringLiteral("2.0")).split(QLatin1Char('.'));
        bool okMajor = false, okMinor = false;
        const int major = version.value(0).toInt(&okMajor), minor = version.value(1).toInt(&okMinor);
        if (version.size() != 2 || !okMajor || !okMinor || major < 0 || major > 255 || minor < 0 || minor > 255)
            fail(QStringLiteral("у объекта %1 неверная версия").arg(o->Name));
        o->VersionMajor = quint8(major);
        o->VersionMinor = quint8(minor);
        // From here the report owns the object. The report being filled is the temporary one in
        // LoadFromXml, so a later failure discards it.
        TRepNonVisualObject* added = report.AddDialogObject(std::move(o));
        added->ClearDeferred();
        QByteArray record;
        bool sawMemo = false, sawRecord = false;
        while (nextChild()) {
            if (name() == QLatin1String("memo") && !sawMemo) {
                sawMemo = true;
                added->Memo = elementText().split(QLatin1Char('\n'));
            } else if (name() == QLatin1String("record") && !sawRecord) {
                sawRecord = true;
                record = base64();
            } else {
                unexpected();
            }
        }
        // Errors from the object's own loading become format errors that name the object and its
        // class.
        TRepRecordReader reader(record);
        try {
            added->LoadRecord(reader);
        } catch (const ERepError& e) {
            throw ERepFormatError(QStringLiteral("Объект %1 (%2): %3").arg(added->Name, className, e.message()));
        }
    }
}

// Each margin keeps its incoming value when absent and must lie between 0 and the larger paper
// side: for paper 500 by 800, margins up to 800 pass.
void TRepXmlReader::readPageMargins(TRepOrientation& o, double& l, double& t, double& r, double& b, double w,
                                    double h) {
    const QString orientation = text("orientation", QStringLiteral("portrait"));
    if (orientation == QLatin1String("portrait")) o = TRepOrientation::Portrait;
    else if (orientation == QLatin1String("landscape")) o = TRepOrientation::Landscape;
    else fail(QStringLiteral("неизвестная ориентация \"%1\"").arg(orientation));
    const double limit = qMax(w, h);
    l = number("left-margin", l, 0, limit);
    t = number("top-margin", t, 0, limit);
    r = number("right-margin", r, 0, limit);
    b = number("bottom-margin", b, 0, limit);
}

// Reads the root straight into the report's title and copies, then the children in any order.
// Variables, images and dialog may appear at most once each, and images only before any page. Any
// number of pages may follow, each holding only bands, and each band only views.
void TRepXmlReader::readTemplate(TRepReport& report) {
    readRoot(report.Title, report.Copies);
    bool sawVariables = false, sawImages = false, sawDialog = false;
    while (nextChild()) {
        const QString n = name();
        if (n == QLatin1String("variables") && !sawVariables) {
            sawVariables = true;
            readVariables(report.Variables);
        } else if (n == QLatin1String("images") && !sawImages && report.Pages.empty()) {
            sawImages = true;
            readImages();
        } else if (n == QLatin1String("dialog") && !sawDialog) {
            sawDialog = true;
            readDialog(report);
        } else if (n == QLatin1String("page")) {
            auto page = std::make_unique<TRepPage>();
            page->Name = text("name");
            page->Paper = text("paper", QStringLiteral("A4"));
            // Paper sizes must be at least 1; when absent, they keep what the TRepPage constructor
            // set.
            page->PaperWidth = number("paper-width", page->PaperWidth, 1, kMaxUnits);
            page->PaperHeight = number("paper-height", page->PaperHeight, 1, kMaxUnits);
            readPageMargins(page->Orientation, page->LeftMargin, page->TopMargin, page->RightMargin,
                            page->BottomMargin, page->PaperWidth, page->PaperHeight);
            while (nextChild()) {
                if (name() != QLatin1String("band"))
                    unexpected();
                auto band = std::make_unique<TRepBand>();
                band->Name = text("name");
                // The type attribute must name a known band type; an unknown one fails with the
                // text given.
                if (!BandTypeFromName(text("type"), band->Type))
                    fail(QStringLiteral("неизвестный тип бэнда \"%1\"").arg(text("type")));
                band->Top = number("top", 0, -kMaxUnits, kMaxUnits);
                band->Height = number("height", 0, 0, kMaxUnits);
                band->DataSet = text("dataset");
                band->Condition = text("condition");
                band->RepeatHeader = boolean("repeat-header", false);
                band->KeepWithData = boolean("keep-with-data", true);
                while (nextChild()) {
                    TRepViewKind kind;
                    if (!ViewKindFromName(name(), kind))
                        unexpected();
                    band->Objects.push_back(readView(kind));
                }
                page->Bands.push_back(std::move(band));
            }
            report.Pages.push_back(std::move(page));
        } else {
            unexpected();
        }
    }
    finish();
}

// Follows the structure of readTemplate without variables, dialog or bands: views sit directly on
// the pages, and each page is a point where the memory reserve is checked.
std::unique_ptr<TRepPreparedReport> TRepXmlReader::readPrepared() {
    auto out = std::make_unique<TRepPreparedReport>();
    readRoot(out->Title, out->Copies);
    bool sawImages = false;
    while (nextChild()) {
        const QString n = name();
        if (n == QLatin1String("images") && !sawImages && out->Pages.empty()) {
            sawImages = true;
            readImages();
        } else if (n == QLatin1String("page")) {
            base::CheckMemoryReserve();
            auto page = std::make_unique<TRepPreparedPage>();
            // An absent size falls back to A4 portrait, 210 by 297 mm.
            page->Width = number("width", MmToUnits(210), 1, kMaxUnits);
            page->Height = number("height", MmToUnits(297), 1, kMaxUnits);
            readPageMargins(page->Orientation, page->LeftMargin, page->TopMargin, page->RightMargin,
                            page->BottomMargin, page->Width, page->Height);
            while (nextChild()) {
                TRepViewKind kind;
                if (!ViewKindFromName(name(), kind))
                    unexpected();
                page->Objects.push_back(readView(kind));
            }
            out->Pages.push_back(std::move(page));
        } else {
            unexpected();
        }
    }
    finish();
    return out;
}

// Blank data is refused with its own message before parsing. The document is read into a temporary
// report, and AfterLoad runs for dialog objects only after the whole document has parsed.
// TakeContents is called last, so any throw before it leaves this report untouched.
void TRepReport::LoadFromXml(const QByteArray& data) {
    if (data.trimmed().isEmpty())
        throw ERepFormatError(QStringLiteral("Шаблон отчета пуст"));
    TRepReport loaded;
    {
        TRepXmlReader reader(data, kTemplateRoot);
        reader.readTemplate(loaded);
    }
    for (const auto& o : loaded.dialogObjects_)
        o->AfterLoad();
    TakeContents(loaded);
}

// Returns a new report, so a failure leaves nothing to restore.
std::unique_ptr<TRepPreparedReport> TRepPreparedReport::LoadFromXml(const QByteArray& data) {
    if (data.trimmed().isEmpty())
        throw ERepFormatError(QStringLiteral("Файл подготовленного отчета пуст"));
    TRepXmlReader reader(data, kPreparedRoot);
    return reader.readPrepared();
}

namespace {

// The file a prepared report is read from, read no further than the most a
// prepared report holds: past it a read fails (Exceeded), whatever size the
// file gave when it was opened (it may grow while it is read, or be a pipe
// that tells none). It notes whether anything but white space came through,
// and checks that what came is UTF-8.
class TBoundedReader : public QIODevice {
public:
    // Opened read-only and unbuffered, so every read by the parser calls readData directly.
    TBoundedReader(QIODevice& source, qint64 maxBytes) : source_(source), max_(maxBytes) {
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    }
    bool isSequential() const override { return true; }
    bool Exceeded() const { return exceeded_; }
    bool SawContent() const { return sawContent_; }
    const TRepUtf8Check& Utf8() const { return utf8_; }

protected:
    // Asks for at most one byte past the limit. With max_ 100 and read_ 100 it asks for 1; if that
    // byte arrives, read_ becomes 101, Exceeded turns true, and this read and every later one
    // return -1.
    qint64 readData(char* data, qint64 maxSize) override {
        if (exceeded_)
            return -1;
        // A byte past the most is asked for: a file that has it is too large.
        const qint64 n = source_.read(data, std::min(maxSize, max_ + 1 - read_));
        // A read of nothing at the source's end is the end of the data, so the UTF-8 check is
        // finished there and a sequence the end cuts off is caught.
        if (n == 0 && source_.atEnd())
            utf8_.Finish();
        if (n <= 0)
            return n;
        read_ += n;
        if (read_ > max_) {
            exceeded_ = true;
            return -1;
        }
        // The content test stops at the first byte that is not white space; a file of blanks alone
        // leaves it false.
        for (qint64 i = 0; i < n && !sawContent_; ++i)
            sawContent_ = !std::isspace(static_cast<unsigned char>(data[i]));
        // The bytes of a read that crossed the limit are neither fed nor scanned, since that read
        // has already returned.
        utf8_.Feed(data, n);
        return n;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QIODevice& source_;
    const qint64 max_;
    qint64 read_ = 0;
    bool exceeded_ = false;
    bool sawContent_ = false;
    TRepUtf8Check utf8_;
};

// A known size is named in the message; -1 stands for a size learned only as more than the limit.
ERepError tooLarge(const QString& fileName, qint64 size, qint64 maxBytes) {
    return ERepError(size >= 0 ? QStringLiteral("Файл %1 слишком велик для подготовленного отчета: %2 МБ "
                                                "(подготовленный отчет занимает не более %3 МБ)")
                                     .arg(fileName, megabytes(size), megabytes(maxBytes))
                               : QStringLiteral("Файл %1 слишком велик для подготовленного отчета: в нем более %2 МБ "
                                                "(подготовленный отчет занимает не более %2 МБ)")
                                     .arg(fileName, megabytes(maxBytes)));
}

} // namespace

// The file is parsed as it is read, so that one that is no prepared report
// (a large file of another kind chosen by mistake) is refused once its head
// is read, and a report is never held twice. What is read stays within the
// most a prepared report holds, so a huge file (a prepared report's head
// before a text of a gigabyte, say) is refused before it fills the memory.
std::unique_ptr<TRepPreparedReport> TRepPreparedReport::LoadFromFile(const QString& fileName, qint64 maxBytes) {
    // The memory reserve scope spans the whole load, and readPrepared checks it at every page.
    base::TMemoryReserveScope reserve;
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly))
        throw ERepError(
            QStringLiteral("Не удалось прочитать файл %1: %2").arg(fileName, base::SystemReason(f.errorString())));
    // A file that reports a size above the limit is refused before any reading. A sequential
    // device skips this test and relies on the bounded reader alone.
    if (!f.isSequential() && f.size() > maxBytes)
        throw tooLarge(fileName, f.size(), maxBytes);
    TBoundedReader bounded(f, maxBytes);
    try {
        // The reader takes the bounded device's UTF-8 check by reference, so on failure it
        // consults the check as fed up to that moment.
        TRepXmlReader reader(&bounded, kPreparedRoot, bounded.Utf8());
        std::unique_ptr<TRepPreparedReport> report = reader.readPrepared();
        // The end of what was read is no end of the file.
        if (bounded.Exceeded())
            throw tooLarge(fileName, -1, maxBytes);
        return report;
    } catch (const ERepFormatError&) {
        // A parse failure after the limit was crossed is reported as too large, since the parser
        // saw only data cut short. A file of white space alone is reported as empty, with the same
        // message LoadFromXml gives for blank data.
        if (bounded.Exceeded())
            throw tooLarge(fileName, -1, maxBytes);
        if (!bounded.SawContent())
            throw ERepFormatError(QStringLiteral("Файл подготовленного отчета пуст"));
        throw;
    } catch (const std::bad_alloc&) {
        // What was read is freed by now.
        throw ERepError(
            QStringLiteral("Недостаточно памяти, чтобы открыть подготовленный отчет из файла %1").arg(fileName));
    }
}

} // namespace tamsel::report
