/*
 * Turns the styled bytes of a Scintilla editor into an RTF document and puts it on the clipboard.
 * ExportAll reads the document as (byte, style) pairs and groups consecutive bytes of one style
 * into runs. Each run is written through Escape with the lexer's colour and bold, italic and
 * underline flags, and every colour is registered in a TColorTable that becomes the header's
 * colour table. The finished RTF and the editor's plain text stay in the object until
 * CopyToClipboard, so ExportAll has to run first.
 */
#include "workbench/rtfexporter.h"

#include "workbench/highlighters.h"

#include <Qsci/qscilexer.h>
#include <Qsci/qsciscintilla.h>
#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QVector>
#include <cmath>

namespace tamsel::workbench {

namespace {

// Font size in half-points (a size in pixels counts 96 to the inch).
int halfPoints(const QFont& font) {
    // Example: a 13-pixel font gives 13 * 72 / 96 = 9.75 points, times 2 = 19.5, rounded to 20.
    if (font.pointSizeF() > 0)
        return int(std::lround(font.pointSizeF() * 2));
    return int(std::lround(font.pixelSize() * 72.0 / 96.0 * 2));
}

class TColorTable {
public:
    // 1-based index of the colour in the table (0 is the table's "auto").
    int IndexOf(const QColor& colour) {
        const QRgb rgb = colour.rgb();
        // A colour seen before gets its old index back, so the table holds each colour once, in
        // order of first use.
        const int at = int(colours_.indexOf(rgb));
        if (at >= 0)
            return at + 1;
        colours_.push_back(rgb);
        return int(colours_.size());
    }
    QByteArray Group() const {
        QByteArray out = "{\\colortbl;";
        for (QRgb rgb : colours_)
            out += "\\red" + QByteArray::number(qRed(rgb)) + "\\green" + QByteArray::number(qGreen(rgb)) + "\\blue" +
                   QByteArray::number(qBlue(rgb)) + ';';
        return out + '}';
    }

private:
    QVector<QRgb> colours_;
};

// UTF-8 continuation bytes have the form 10xxxxxx.
bool isContinuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

} // namespace

TRtfExporter::TRtfExporter(QObject* parent) : QObject(parent), Font(EditorFont()) {}

QByteArray TRtfExporter::Escape(const QString& text) {
    QByteArray out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const ushort c = text.at(i).unicode();
        if (c == '\r') {
            // A CR LF pair makes one \par, not two.
            if (i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n'))
                ++i;
            out += "\\par\n";
        } else if (c == '\n') {
            out += "\\par\n";
        } else if (c == '\t') {
            out += "\\tab ";
        } else if (c == '\\' || c == '{' || c == '}') {
            out += '\\';
            out += char(c);
        } else if (c < 0x20) {
            // Example: 0x07 becomes \'07.
            out += "\\'" + QByteArray::number(c, 16).rightJustified(2, '0');
        } else if (c < 0x7F) {
            out += char(c);
        } else {
            // \uN takes a signed 16-bit number; "?" is the fallback for readers without Unicode.
            out += "\\u" + QByteArray::number(int(qint16(c))) + '?';
        }
    }
    return out;
}

void TRtfExporter::ExportAll(QsciScintilla* editor) {
    QsciLexer* lexer = Highlighter ? Highlighter : editor->lexer();
    const long length = editor->SendScintilla(QsciScintillaBase::SCI_GETLENGTH);
    // Styles the whole document first, so the styles read back are up to date to the end.
    editor->SendScintilla(QsciScintillaBase::SCI_COLOURISE, 0L, -1L);
    // Pairs of (byte, style) for the whole document.
    QByteArray styled(int(2 * length + 2), '\0');
    // The buffer holds two bytes per character plus two terminating zeros; an empty document skips
    // the read.
    if (length > 0)
        editor->SendScintilla(QsciScintillaBase::SCI_GETSTYLEDTEXT, 0L, length, styled.data());

    TColorTable colours;
    // Registered first, so the text colour always has index 1.
    const int textColour = colours.IndexOf(TextColor);
    QByteArray body;
    QByteArray run;
    int runStyle = -1;
    const auto flush = [&] {
        if (run.isEmpty())
            return;
        QColor colour = lexer ? lexer->color(runStyle) : TextColor;
        // A style without a valid colour falls back to TextColor.
        if (!colour.isValid())
            colour = TextColor;
        const QFont styleFont = lexer ? lexer->font(runStyle) : Font;
        body += "{\\cf" + QByteArray::number(colour.isValid() ? colours.IndexOf(colour) : textColour);
        if (styleFont.bold())
            body += "\\b";
        if (styleFont.italic())
            body += "\\i";
        if (styleFont.underline())
            body += "\\ul";
        body += ' ' + Escape(QString::fromUtf8(run)) + '}';
        run.clear();
    };
    for (long i = 0; i < length; ++i) {
        const char byte = styled.at(int(2 * i));
        const int style = static_cast<unsigned char>(styled.at(int(2 * i + 1)));
        // A run never ends inside a character.
        if (style != runStyle && !isContinuationByte(byte)) {
            flush();
            runStyle = style;
        }
        run += byte;
    }
    flush();

    rtf_ = "{\\rtf1\\ansi\\ansicpg1252\\deff0\\uc1{\\fonttbl{\\f0\\fmodern\\fprq1\\fcharset0 " +
           Escape(Font.family()) + ";}}" + colours.Group() + "{\\info{\\title " + Escape(Title) + "}}\n\\f0\\fs" +
           QByteArray::number(halfPoints(Font)) + "\\cf" + QByteArray::number(textColour) + ' ' + body + "}\n";
    plain_ = editor->text();
}

void TRtfExporter::CopyToClipboard() const {
    auto* data = new QMimeData;
    if (ExportAsText) {
        // Escape writes only ASCII, so reading the RTF as Latin-1 keeps it unchanged.
        data->setText(QString::fromLatin1(rtf_));
    } else {
        data->setData(QStringLiteral("text/rtf"), rtf_);
        data->setText(plain_);
    }
    // The clipboard takes ownership of the QMimeData.
    QApplication::clipboard()->setMimeData(data);
}

} // namespace tamsel::workbench
