// TRtfExporter: the styled text of an editor control as an RTF document.
//
// Each run of characters of one highlighter style becomes a group with the
// style's colour (from the document's colour table) and its bold, italic
// and underline; the whole text uses one font (Courier New by default) at
// the exporter's size. Characters outside printable ASCII are written as
// \uN? escapes of their UTF-16 units, so any text survives in a 7-bit
// document; line ends become \par, tabs \tab. The title goes into the
// document's information group.
//
// The clipboard gets the document as "text/rtf" together with the editor's
// plain text, or, with ExportAsText on, the RTF source as plain text.
#pragma once

#include <QByteArray>
#include <QColor>
#include <QFont>
#include <QObject>
#include <QString>

class QsciLexer;
class QsciScintilla;

namespace tamsel::workbench {

class TRtfExporter : public QObject {
    Q_OBJECT
public:
    explicit TRtfExporter(QObject* parent = nullptr);

    QString Title = QStringLiteral("Untitled");
    bool ExportAsText = true;
    QFont Font;                    // Courier New, 13 pixels
    QColor TextColor = Qt::black;  // for text whose style has no colour
    // The highlighter whose styles colour the text (none: everything black).
    QsciLexer* Highlighter = nullptr;

    // Exports every line of the editor; the result stays for CopyToClipboard.
    void ExportAll(QsciScintilla* editor);
    const QByteArray& Rtf() const { return rtf_; }
    const QString& PlainText() const { return plain_; }
    void CopyToClipboard() const;

    // text escaped for RTF (outside any control word).
    static QByteArray Escape(const QString& text);

private:
    QByteArray rtf_;
    QString plain_;
};

} // namespace tamsel::workbench
