/*
 * Implements the shared image lists, highlighters and file dialogs, and the menu-picture module.
 * Each module registers itself in a static slot when constructed and clears it when destroyed;
 * ImageDm(), ImageLoadedDm() and MenuPictures() find the modules through these slots. The two file
 * dialogs are created lazily and share one filter and default extension: applyFilter stores them
 * and pushes them into whichever dialogs exist, and dialog() applies them to a new dialog. Both
 * Execute methods end in runDialog, which SetDialogRunner can redirect.
 */
#include "workbench/imagemd.h"

#include "data/languagesettings.h"
#include "data/localsettings.h"
#include "data/messagebox.h"
#include "data/strutils.h"
#include "workbench/passwordfm.h"

#include "workbench/highlighters.h"
#include "workbench/rtfexporter.h"

#include <Qsci/qscilexer.h>
#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QStyle>
#include <exception>
#include <initializer_list>

namespace tamsel::workbench {

using namespace tamsel::data;

// ---------------------------------------------------------------- TImageList

TImageList::TImageList(int width, int height, QObject* parent)
    : QObject(parent), width_(width), height_(height) {}

// The pictures held are dropped because each was scaled to the old size.
void TImageList::SetSize(int width, int height) {
    width_ = width;
    height_ = height;
    pictures_.clear();
}

int TImageList::Add(const QPixmap& picture) {
    // A null picture is stored as it is and still takes an index. A picture of another size is
    // stretched without keeping its proportions, so a 20 x 10 bitmap in a 16 x 16 list becomes 16
    // x 16.
    if (picture.isNull() || (picture.width() == width_ && picture.height() == height_))
        pictures_.push_back(picture);
    else
        pictures_.push_back(picture.scaled(width_, height_, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    return int(pictures_.size()) - 1;
}

int TImageList::AddMasked(const QImage& picture, const QColor& mask) {
    QImage image = picture.convertToFormat(QImage::Format_ARGB32);
    // Alpha is masked off on both sides. With a mask of 255, 0, 255 the key is 0xFF00FF, so an
    // opaque pixel 0xFFFF00FF matches and becomes 0, fully transparent.
    const QRgb key = mask.rgb() & 0xFFFFFF;
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            if ((line[x] & 0xFFFFFF) == key)
                line[x] = 0;
    }
    return Add(QPixmap::fromImage(image));
}

int TImageList::AddBlank() {
    QPixmap blank(width_, height_);
    blank.fill(Qt::transparent);
    return Add(blank);
}

void TImageList::Clear() { pictures_.clear(); }

// A negative or too large index gives a null pixmap instead of failing, and Icon turns that into a
// null icon.
QPixmap TImageList::Pixmap(int index) const {
    return index >= 0 && index < pictures_.size() ? pictures_[index] : QPixmap();
}

QIcon TImageList::Icon(int index) const {
    const QPixmap p = Pixmap(index);
    return p.isNull() ? QIcon() : QIcon(p);
}

// ------------------------------------------------------------------ TImageDm

namespace {

// Null until a module's constructor registers it. A destructor clears its slot only while the slot
// still points at that module, so destroying an older module does not unregister a newer one.
TImageDm*& imageDmSlot() {
    static TImageDm* dm = nullptr;
    return dm;
}

TImageLoadedDm*& imageLoadedDmSlot() {
    static TImageLoadedDm* dm = nullptr;
    return dm;
}

TImageDm::DialogRunner& imageDialogRunner() {
    static TImageDm::DialogRunner runner;
    return runner;
}

void addStandardIcon(TImageList* list, QStyle::StandardPixmap which) {
    list->Add(QApplication::style()->standardIcon(which).pixmap(list->Width(), list->Height()));
}

// "description|mask|description|mask" -> Qt's "description (mask)" filters.
QStringList nameFilters(const QString& filter) {
    // Parts are taken in pairs, and a trailing odd part is dropped. "Text|*.txt" becomes "Text
    // (*.txt)", while "Text (*.txt)|*.txt" is kept as it is because its description already
    // contains the mask in brackets.
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList out;
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        const QString& mask = parts[i + 1];
        out << (parts[i].contains(QLatin1Char('(') + mask + QLatin1Char(')'))
                    ? parts[i]
                    : parts[i] + QStringLiteral(" (") + mask + QLatin1Char(')'));
    }
    return out;
}

} // namespace

TImageDm* ImageDm() { return imageDmSlot(); }

QPixmap GutterGlyphPicture(int index) {
    if (index < 0 || index > 3)
        return QPixmap();
    QPixmap picture(11, 14);
    picture.fill(Qt::transparent);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    if (index == 0) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 128, 0));
        p.drawEllipse(QRectF(4, 5.5, 3, 3));
        return picture;
    }
    // The red disc is painted before the arrow, so on index 2 the arrow lies on top of it.
    if (index == 2 || index == 3) {
        p.setPen(QColor(128, 0, 0));
        p.setBrush(QColor(230, 0, 0));
        p.drawEllipse(QRectF(0.5, 2, 10, 10));
    }
    if (index == 1 || index == 2) {
        QPainterPath arrow;
        arrow.moveTo(1, 4.5);
        arrow.lineTo(5, 4.5);
        arrow.lineTo(5, 1.5);
        arrow.lineTo(10.5, 7);
        arrow.lineTo(5, 12.5);
        arrow.lineTo(5, 9.5);
        arrow.lineTo(1, 9.5);
        arrow.closeSubpath();
        p.setPen(QColor(0, 64, 0));
        p.setBrush(QColor(0, 200, 0));
        p.drawPath(arrow);
    }
    return picture;
}

void TImageDm::SetDialogRunner(DialogRunner runner) { imageDialogRunner() = std::move(runner); }

TImageDm::TImageDm(QWidget* mainWindow, QObject* parent) : QObject(parent), mainWindow_(mainWindow) {
    setObjectName(QStringLiteral("ImageDm"));
    auto list = [this](const char* name, int w, int h) {
        auto* l = new TImageList(w, h, this);
        l->setObjectName(QLatin1String(name));
        return l;
    };
    MessageIL = list("MessageIL", 32, 32);
    MainMenuIL = list("MainMenuIL", 16, 16);
    TreeIL = list("TreeIL", 16, 16);
    EditorIL = list("EditorIL", 16, 16);
    TracerIL = list("TracerIL", 16, 16);
    SQLViewIL = list("SQLViewIL", 16, 16);
    imglActions = list("imglActions", 16, 16);
    imglGutterGlyphs = list("imglGutterGlyphs", 11, 14);
    SprIL = list("SprIL", 11, 14);
    CubeIL = list("CubeIL", 16, 16);
    CubeIL1 = list("CubeIL1", 16, 16);
    // The standard icons of the current style fill MessageIL and TreeIL in the index order
    // documented for these lists; TreeIL gets the file icon twice to fill both leaf indexes.
    for (QStyle::StandardPixmap p : {QStyle::SP_MessageBoxWarning, QStyle::SP_MessageBoxCritical,
                                     QStyle::SP_MessageBoxInformation, QStyle::SP_MessageBoxQuestion})
        addStandardIcon(MessageIL, p);
    for (QStyle::StandardPixmap p :
         {QStyle::SP_DirClosedIcon, QStyle::SP_DirOpenIcon, QStyle::SP_FileIcon, QStyle::SP_FileIcon})
        addStandardIcon(TreeIL, p);
    for (int i = 0; i < 4; ++i)
        imglGutterGlyphs->Add(GutterGlyphPicture(i));

    // The array is in highlighter-index order, so component i is made by NewHighlighter(i) and
    // Highlighter(i) returns it.
    QsciLexer** components[] = {&SynPasSyn1,      &SynSQLSyn1,  &SynIniSyn,   &SynCppSyn1,  &SynFoxproSyn1,
                                &SynVBScriptSyn1, &SynJavaSyn1, &SynPerlSyn1, &SynHTMLSyn1, &SynXMLSyn1};
    for (int i = 0; i < HighlighterCount; ++i)
        *components[i] = NewHighlighter(i, this);
    SynExporterRTF1 = new TRtfExporter(this);
    SynExporterRTF1->setObjectName(QStringLiteral("SynExporterRTF1"));

    // No dialog exists yet, so this only stores the Pascal filter, with no default extension, for
    // the first dialog made.
    applyFilter(FileFilterOfKind(0), QString());

    // The login dialog and both slots are in place before the settings and the language file are
    // read, so ImageDm() and the password dialog slot already answer during that reading.
    passwordDlg_ = std::make_unique<TMxPasswordDlg>();
    PasswordDlgSlot() = passwordDlg_.get();
    imageDmSlot() = this;
    ReadLocalSettings(mainWindow_);
    ReadLanguageFile(mainWindow_);
}

TImageDm::~TImageDm() {
    // Writing the settings can throw. The error is shown here instead, because an exception
    // leaving a destructor would end the program.
    try {
        WriteLocalSettings(mainWindow_);
    } catch (const std::exception& e) {
        ShowErrorWithException(QStringLiteral("Не удалось записать файл настроек:"), e);
    }
    if (PasswordDlgSlot() == passwordDlg_.get())
        PasswordDlgSlot() = nullptr;
    if (imageDmSlot() == this)
        imageDmSlot() = nullptr;
}

QsciLexer* TImageDm::Highlighter(int index) const {
    const QsciLexer* const components[] = {SynPasSyn1,      SynSQLSyn1,  SynIniSyn,   SynCppSyn1,  SynFoxproSyn1,
                                           SynVBScriptSyn1, SynJavaSyn1, SynPerlSyn1, SynHTMLSyn1, SynXMLSyn1};
    // An out-of-range index gives the Pascal component, matching NewHighlighter's default; the
    // const_cast only removes the const the array was built with.
    return const_cast<QsciLexer*>(index >= 0 && index < HighlighterCount ? components[index] : SynPasSyn1);
}

QFileDialog* TImageDm::dialog(bool save) const {
    std::unique_ptr<QFileDialog>& slot = save ? save_ : open_;
    if (slot)
        return slot.get();
    auto d = std::make_unique<QFileDialog>();
    d->setObjectName(save ? QStringLiteral("dlgFileSave") : QStringLiteral("dlgFileOpen"));
    d->setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    d->setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    // The dialogs speak the program's language whatever Qt's own texts are.
    d->setWindowTitle(save ? QStringLiteral("Сохранить как") : QStringLiteral("Открыть файл"));
    d->setLabelText(QFileDialog::LookIn, QStringLiteral("Папка:"));
    d->setLabelText(QFileDialog::FileName, QStringLiteral("Имя файла:"));
    d->setLabelText(QFileDialog::FileType, QStringLiteral("Тип файлов:"));
    d->setLabelText(QFileDialog::Reject, QStringLiteral("Отмена"));
    d->setLabelText(QFileDialog::Accept, save ? QStringLiteral("Сохранить") : QStringLiteral("Открыть"));
    // The filter is applied when the dialog is created, so a dialog first made after SetFileFilter
    // still gets the current filter.
    applyFilterTo(*d);
    slot = std::move(d);
    return slot.get();
}

void TImageDm::applyFilterTo(QFileDialog& dialog) const {
    dialog.setNameFilters(nameFilters(filter_));
    dialog.setDefaultSuffix(defaultExt_);
}

void TImageDm::applyFilter(const QString& filter, const QString& defaultExt) {
    filter_ = filter;
    defaultExt_ = defaultExt;
    for (QFileDialog* d : {save_.get(), open_.get()})
        if (d)
            applyFilterTo(*d);
}

QString TImageDm::FileFilterOfKind(int kind) {
    // The kind's own files first, so that the dialog shows them; "*" and not
    // "*.*", which would leave out names without an extension.
    static const QString all = QStringLiteral("Все файлы (*)|*");
    switch (kind) {
    case 0: return QStringLiteral("Pascal (*.pas)|*.pas|") + all;
    // For kind 1 the result is "SQL (*.sql)|*.sql|" followed by the all-files pair, which
    // nameFilters turns into two entries with SQL first.
    case 1: return QStringLiteral("SQL (*.sql)|*.sql|") + all;
    case 2: return QStringLiteral("Ini (*.ini)|*.ini|") + all;
    default: return all;
    }
}

void TImageDm::SetFileFilter(int kind) {
    static const char* const extensions[] = {"pas", "sql", "ini"};
    // Kind 1 gives the default extension "sql", so a name typed without an extension, such as
    // "report", is saved as report.sql. A kind outside 0 to 2 leaves filter and extension as they
    // were.
    if (kind >= 0 && kind <= 2)
        applyFilter(FileFilterOfKind(kind), QLatin1String(extensions[kind]));
}

bool TImageDm::ExecuteSaveDialog(QString& path, int kind) {
    // The filter first: choosing a filter rewrites the file name's extension.
    if (kind < 0)
        applyFilter(FileFilterOfKind(-1), QString());
    else
        SetFileFilter(kind);
    QFileDialog& save = *dlgFileSave();
    if (path.isEmpty()) {
        save.setDirectory(QString());
        save.selectFile(QString());
    } else {
        // A path such as /data/a.sql opens the dialog in /data with a.sql already typed in.
        const QFileInfo fi(path);
        save.setDirectory(fi.absolutePath());
        save.selectFile(fi.fileName());
    }
    return runDialog(save, path);
}

bool TImageDm::ExecuteOpenDialog(QString& path) { return runDialog(*dlgFileOpen(), path); }

bool TImageDm::runDialog(QFileDialog& dialog, QString& path) {
    QString chosen;
    bool confirmed;
    if (imageDialogRunner()) {
        confirmed = imageDialogRunner()(dialog, chosen);
    } else {
        confirmed = dialog.exec() == QDialog::Accepted;
        chosen = dialog.selectedFiles().value(0);
    }
    if (confirmed)
        path = chosen;
    return confirmed;
}

// ------------------------------------------------------------ TImageLoadedDm

TImageLoadedDm* ImageLoadedDm() { return imageLoadedDmSlot(); }

// Returns an empty list when there is no module or when loading failed and returned nullptr.
QList<QIcon> MenuPictures() {
    QList<QIcon> icons;
    if (TImageLoadedDm* pictures = ImageLoadedDm())
        if (TImageList* list = pictures->LoadMenuPictures())
            for (int i = 0; i < list->Count(); ++i)
                icons << list->Icon(i);
    return icons;
}

TImageLoadedDm::TImageLoadedDm(QObject* parent) : QObject(parent) {
    setObjectName(QStringLiteral("ImageLoadedDm"));
    IL = new TImageList(16, 16, this);
    IL->setObjectName(QStringLiteral("IL"));
    imageLoadedDmSlot() = this;
}

TImageLoadedDm::~TImageLoadedDm() {
    if (imageLoadedDmSlot() == this)
        imageLoadedDmSlot() = nullptr;
}

TImageList* TImageLoadedDm::LoadMenuPictures() {
    if (loaded_)
        return IL;
    try {
        const TLanguageSettings& lang = LanguageSettings();
        // Setting the size also empties IL, so the list is rebuilt from the files. The size is set
        // before the folder check, so a missing folder leaves IL empty.
        IL->SetSize(lang.MenuPictureSize, lang.MenuPictureSize);
        if (!QFileInfo(lang.MenuPicturePath).isDir()) {
            ShowError(QStringLiteral("Ошибка загрузки картинок: Папка не существует ") + lang.MenuPicturePath);
            return nullptr;
        }
        // The file name is appended to MenuPicturePath with no separator, so the path serves as a
        // prefix. If im0 to im4 exist and im5 is missing, five pictures load at indexes 0 to 4,
        // and no file after the gap is read.
        for (int i = 0; i <= 1000; ++i) {
            const QString name = QStringLiteral("im%1.bmp").arg(i);
            if (!QFileInfo::exists(lang.MenuPicturePath + name))
                break;
            // An unreadable picture keeps its place, so the later pictures
            // keep the indexes of their file numbers.
            if (!LoadMenuPicture(name))
                IL->AddBlank();
        }
        // loaded_ is set only after a full pass; an error return or an exception leaves it false,
        // so the next call reads the folder again.
        loaded_ = true;
        return IL;
    } catch (const std::exception& e) {
        ShowErrorWithException(QStringLiteral("Ошибка загрузки картинок:"), e);
    }
    return nullptr;
}

void TImageLoadedDm::ClearMenuPictures() {
    IL->Clear();
    loaded_ = false;
}

bool TImageLoadedDm::LoadMenuPicture(const QString& fileName) {
    const TLanguageSettings& lang = LanguageSettings();
    const QString path = lang.MenuPicturePath + fileName;
    QImage picture;
    if (!picture.load(path, "BMP")) {
        ShowError(QStringLiteral("Error reading picture file: ") + path);
        return false;
    }
    // The language file's MenuPictureMask value is converted to a colour, and every pixel of that
    // colour becomes transparent.
    IL->AddMasked(picture, ColorFromTColor(TColor(lang.MenuPictureMask)));
    return true;
}

} // namespace tamsel::workbench
