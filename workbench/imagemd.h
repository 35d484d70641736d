// The shared visual resources of the workbench.
//
// TImageDm, created second at start-up, holds the image lists, syntax
// highlighters and file dialogs that many windows share, owns the login
// dialog, and is where the local settings and the language file are read at
// start and the local settings written back at exit.
//
// TImageLoadedDm holds the menu pictures: bitmaps "im0.bmp", "im1.bmp", ...
// read from the folder the language file names, used as node images of the
// menu tree, so that an administrator can give menu items pictures without
// changing the program. The picture of file imN.bmp has index N.
#pragma once

#include <QColor>
#include <QIcon>
#include <QObject>
#include <QPixmap>
#include <QString>
#include <QVector>
#include <functional>
#include <memory>

class QFileDialog;
class QImage;
class QWidget;
class QsciLexer;

namespace tamsel::workbench {

class TMxPasswordDlg;
class TRtfExporter;

// Pictures of one size, addressed by index from 0.
class TImageList : public QObject {
public:
    TImageList(int width, int height, QObject* parent = nullptr);

    int Width() const { return width_; }
    int Height() const { return height_; }
    // A new size empties the list.
    void SetSize(int width, int height);
    int Count() const { return int(pictures_.size()); }
    // Adds a picture, scaled to the list's size when it has another; returns
    // its index.
    int Add(const QPixmap& picture);
    // The same with every pixel of the colour mask (alpha aside) made
    // transparent.
    int AddMasked(const QImage& picture, const QColor& mask);
    // An empty (fully transparent) picture, to keep the indexes of the
    // following ones.
    int AddBlank();
    void Clear();
    // A null pixmap or icon for an index out of range.
    QPixmap Pixmap(int index) const;
    QIcon Icon(int index) const;

private:
    int width_;
    int height_;
    QVector<QPixmap> pictures_;
};

class TImageDm : public QObject {
public:
    // Creates the login dialog, then reads the local settings and the
    // language file; the main window gets its placement and its caption.
    explicit TImageDm(QWidget* mainWindow = nullptr, QObject* parent = nullptr);
    // Writes the local settings back.
    ~TImageDm() override;
    TImageDm(const TImageDm&) = delete;
    TImageDm& operator=(const TImageDm&) = delete;

    TImageList* MessageIL;   // 32 x 32: 0 warning, 1 error, 2 information, 3 question
    TImageList* MainMenuIL;  // 16 x 16: the main window's actions, menus and pages
    TImageList* TreeIL;      // 16 x 16: 0 and 1 folder (closed, open), 2 and 3 leaf
    TImageList* EditorIL;    // 16 x 16: script editor and script search
    TImageList* TracerIL;    // 16 x 16: tracer
    TImageList* SQLViewIL;   // 16 x 16: SQL runner
    TImageList* imglActions; // 16 x 16
    TImageList* imglGutterGlyphs; // 11 x 14: editor gutter marks
    TImageList* SprIL;       // 11 x 14
    TImageList* CubeIL;      // 16 x 16: cube windows
    TImageList* CubeIL1;     // 16 x 16: cube windows

    // Highlighters of the editors, by the editors' index (highlighters.h):
    // comments green, identifiers navy, numbers and strings blue (ini files:
    // text, strings and symbols navy, numbers blue). An editor control takes
    // a copy of its own (Highlighter(), NewHighlighter).
    QsciLexer* SynPasSyn1;
    QsciLexer* SynSQLSyn1;
    QsciLexer* SynIniSyn;
    QsciLexer* SynCppSyn1;
    QsciLexer* SynFoxproSyn1;
    QsciLexer* SynVBScriptSyn1;
    QsciLexer* SynJavaSyn1;
    QsciLexer* SynPerlSyn1;
    QsciLexer* SynHTMLSyn1;
    QsciLexer* SynXMLSyn1;
    // The component of an index (others: SynPasSyn1).
    QsciLexer* Highlighter(int index) const;
    // The editors' RTF exporter: Courier New of 13 pixels, black, no
    // background, title "Untitled".
    TRtfExporter* SynExporterRTF1;
    // The highlighters' default file filters.
    static QString SqlDefaultFilter() { return QStringLiteral("SQL files (*.sql)|*.sql"); }
    static QString IniDefaultFilter() { return QStringLiteral("INI Files (*.ini)|*.ini"); }

    // The dialogs are made at their first use: each keeps a thread that
    // reads folders, which a run that shows no dialog does not need.
    QFileDialog* dlgFileSave() const { return dialog(true); }
    QFileDialog* dlgFileOpen() const { return dialog(false); }
    // The filter of both dialogs in the "description|mask|..." form, and
    // their default extension.
    const QString& FileFilter() const { return filter_; }
    const QString& DefaultExt() const { return defaultExt_; }

    // The filter of a text kind: 0 Pascal, 1 SQL, 2 ini files first, then
    // all files; any other kind all files alone.
    static QString FileFilterOfKind(int kind);
    // Filter and default extension of both dialogs by text kind: 0 Pascal
    // ("pas"), 1 SQL ("sql"), 2 ini ("ini"); any other kind changes nothing.
    void SetFileFilter(int kind);
    // Runs the save dialog starting at path's folder and name (nothing for an
    // empty path). A kind below 0 offers all files without a default
    // extension. When the user confirms, path becomes the chosen file.
    bool ExecuteSaveDialog(QString& path, int kind);
    // Runs the open dialog with its current filter; when the user confirms,
    // path becomes the chosen file.
    bool ExecuteOpenDialog(QString& path);

    TMxPasswordDlg* PasswordDlg() const { return passwordDlg_.get(); }

    // How a file dialog is run: true and the chosen file when confirmed.
    // Replaced by tests; the default shows the dialog modally.
    using DialogRunner = std::function<bool(QFileDialog& dialog, QString& chosen)>;
    static void SetDialogRunner(DialogRunner runner);

private:
    QFileDialog* dialog(bool save) const;
    void applyFilter(const QString& filter, const QString& defaultExt);
    void applyFilterTo(QFileDialog& dialog) const;
    // Runs a file dialog (through the test runner when one is set).
    bool runDialog(QFileDialog& dialog, QString& path);

    QWidget* mainWindow_;
    std::unique_ptr<TMxPasswordDlg> passwordDlg_;
    mutable std::unique_ptr<QFileDialog> save_;
    mutable std::unique_ptr<QFileDialog> open_;
    QString filter_;
    QString defaultExt_;
};

// The image module while it exists, else nullptr.
TImageDm* ImageDm();

// The editor gutter marks of imglGutterGlyphs (11 x 14): 0 a line that can
// run, 1 the current line (an arrow), 2 the current line on a breakpoint,
// 3 a breakpoint (a red disc). Null for other indexes.
QPixmap GutterGlyphPicture(int index);

class TImageLoadedDm : public QObject {
public:
    explicit TImageLoadedDm(QObject* parent = nullptr);
    ~TImageLoadedDm() override;
    TImageLoadedDm(const TImageLoadedDm&) = delete;
    TImageLoadedDm& operator=(const TImageLoadedDm&) = delete;

    TImageList* IL; // the menu pictures
    bool Loaded() const { return loaded_; }

    // Loads im0.bmp, im1.bmp, ... (at most im1000.bmp) from the language
    // file's MenuPicturePath until the first missing file, once: while
    // loaded, IL comes back unchanged. A missing folder shows an error box
    // and gives nullptr, and the next call tries again. An unreadable picture
    // shows an error box and keeps its index empty.
    TImageList* LoadMenuPictures();
    // Empties IL and switches loaded off (logout).
    void ClearMenuPictures();
    // Adds one bitmap file of MenuPicturePath to IL with MenuPictureMask as
    // its transparent colour; false (after an error box naming the file) when
    // it cannot be read as a bitmap.
    bool LoadMenuPicture(const QString& fileName);

private:
    bool loaded_ = false;
};

// The menu-picture module while it exists, else nullptr.
TImageLoadedDm* ImageLoadedDm();

// The menu pictures as icons (loaded from the database at their first use),
// or none while there is no picture module.
QList<QIcon> MenuPictures();

} // namespace tamsel::workbench
