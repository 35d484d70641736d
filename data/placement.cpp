/*
 * Saves and restores window geometry, the stay-on-top flag and grid column widths as values in the
 * local ini file. Each window has one section named after its trimmed object name, and the keys
 * carry the placement screen size. Restoring reads the stored "top,left,width,height,state" text.
 * When that text is missing or unreadable, it computes a first placement from the window's
 * first-placement property, the screen area and the anchor window. The screen size comes from the
 * override when it is valid, else the primary screen, else 0x0, so the functions also run without
 * a GUI application.
 */
#include "data/placement.h"

#include "data/localsettings.h"
#include "platform/ini/inifile.h"

#include <QAbstractItemModel>
#include <QGuiApplication>
#include <QHeaderView>
#include <QPointer>
#include <QScreen>
#include <QTableView>
#include <QWidget>
#include <algorithm>
#include <cmath>

namespace tamsel::data {

using tamsel::ini::IniFile;

namespace {

// Shared by PlacementScreenSize and placementArea; the default, invalid size means no override.
QSize& screenOverride() {
    static QSize size;
    return size;
}

// A null form, or one whose object name is blank, gives an empty section, so reads return their
// default and writes do nothing.
QString sectionOf(const QWidget* form) { return form ? form->objectName().trimmed() : QString(); }

// Minimized wins when both flags are set; a full-screen or normal window stores 1.
int stateCode(Qt::WindowStates s) {
    if (s & Qt::WindowMinimized)
        return 2;
    if (s & Qt::WindowMaximized)
        return 3;
    return 1;
}

// The rectangle the window has when shown normal, also while it is
// maximized or minimized.
QRect normalRect(const QWidget* form) {
    // normalGeometry is used only for top-level windows that are not in the normal state, and only
    // when it is valid; otherwise the current geometry stands.
    if (form->isWindow() && (form->isMaximized() || form->isFullScreen() || form->isMinimized())) {
        QRect r = form->normalGeometry();
        if (r.isValid())
            return r;
    }
    return form->geometry();
}

// Five comma-separated integers; false for anything else.
bool parsePlacement(const QString& text, int out[5]) {
    const QStringList parts = text.split(QLatin1Char(','));
    if (parts.size() != 5)
        return false;
    for (int i = 0; i < 5; ++i) {
        bool ok = false;
        out[i] = parts[i].trimmed().toInt(&ok);
        if (!ok)
            return false;
    }
    // Top and left may be negative, but width and height may not: "10,-20,300,200,1" passes and
    // "10,20,-1,200,1" fails.
    return out[2] >= 0 && out[3] >= 0;
}

// The part of the screen windows are placed in: the override's size, else
// the primary screen without its panels.
QRect placementArea() {
    // The override is treated as a screen at the origin with no panels.
    if (screenOverride().isValid())
        return QRect(QPoint(0, 0), screenOverride());
    // The cast makes sure a GUI application exists before asking for a screen; without one, the
    // fallback below is 0x0.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        if (QScreen* s = QGuiApplication::primaryScreen())
            return s->availableGeometry();
    return QRect(QPoint(0, 0), PlacementScreenSize());
}

// Beside and Below placements are measured against this window; the QPointer turns null when it is
// destroyed, and FirstPlacementRect then centres.
QPointer<QWidget>& anchor() {
    static QPointer<QWidget> window;
    return window;
}

// Holds the TFirstPlacement value as an int; a form without the property reads 0.
const char* const kFirstPlacementProperty = "tamselFirstPlacement";

// Room the window manager's frame takes: the title bar above a window, the
// borders around it.
constexpr int kTitleBar = 30;
constexpr int kGap = 8;

// Used when nothing is stored: the first-placement rectangle with the window's current state code.
QString firstPlacement(const QWidget* form) {
    const QRect r = FirstPlacementRect(form);
    return FormatPlacement(r.top(), r.left(), r.width(), r.height(), stateCode(form->windowState()));
}

// Two columns whose names come out equal share one key and so one stored width.
QString columnFieldName(const QAbstractItemModel* model, int column) {
    QVariant v = model->headerData(column, Qt::Horizontal, FieldNameRole);
    if (!v.isValid() || v.toString().isEmpty())
        v = model->headerData(column, Qt::Horizontal, Qt::DisplayRole);
    return v.toString();
}

} // namespace

void SetScreenSizeOverride(QSize size) { screenOverride() = size; }

// Unlike placementArea, this is the full screen size, panels included.
QSize PlacementScreenSize() {
    if (screenOverride().isValid())
        return screenOverride();
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        if (QScreen* s = QGuiApplication::primaryScreen())
            return s->size();
    return QSize(0, 0);
}

// A 1024x768 screen gives "1024x768"; with an empty key, as in SaveWindowPlacement, that text
// alone is the key.
QString ScreenSizeSuffix() {
    const QSize s = PlacementScreenSize();
    return QStringLiteral("%1x%2").arg(s.width()).arg(s.height());
}

// Top comes before left, which is how RestoreWindowPlacement reads p[0] and p[1].
QString FormatPlacement(int top, int left, int width, int height, int windowState) {
    return QStringLiteral("%1,%2,%3,%4,%5").arg(top).arg(left).arg(width).arg(height).arg(windowState);
}

void SaveWindowPlacement(const QWidget* form) {
    if (!form || sectionOf(form).isEmpty())
        return;
    // The normal rectangle is stored even for a maximized window, so restoring can set it first
    // and then maximize.
    const QRect r = normalRect(form);
    WriteFormValue(form, QString(), FormatPlacement(r.top(), r.left(), r.width(), r.height(), stateCode(form->windowState())),
                   true);
}

void RestoreWindowPlacement(QWidget* form) {
    if (!form)
        return;
    // "NONE" stands for a missing key.
    QString value = ReadFormValue(form, QString(), QStringLiteral("NONE"), true).trimmed();
    int p[5];
    // A value that is not a placement (a damaged file) is treated as none, so
    // the window still opens, centred.
    if (value == QLatin1String("NONE") || !parsePlacement(value, p)) {
        value = firstPlacement(form);
        parsePlacement(value, p);
    }
    const int top = p[0], left = p[1], width = p[2], height = p[3];
    // Dropping minimized, maximized and full screen first makes setGeometry set the normal
    // rectangle; the stored state is applied afterwards.
    Qt::WindowStates state = form->windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen);
    if (state != form->windowState())
        form->setWindowState(state);
    // setGeometry takes left before top, while the stored text has top first.
    form->setGeometry(left, top, width, height);
    // Code 1 and any unknown code leave the window normal.
    switch (p[4]) {
    case 2: form->setWindowState(state | Qt::WindowMinimized); break;
    case 3: form->setWindowState(state | Qt::WindowMaximized); break;
    default: break;
    }
}

void RestoreFormPlacement(QWidget* form) {
    if (!form)
        return;
    RestoreWindowPlacement(form);
    const bool onTop = form->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
    const QString v = ReadFormValue(form, QStringLiteral("WStyle"), onTop ? QStringLiteral("1") : QStringLiteral("0"), true);
    bool ok = false;
    const int n = v.trimmed().toInt(&ok);
    // A WStyle value that is not a number keeps the current flag.
    const bool wantOnTop = ok ? n != 0 : onTop;
    if (wantOnTop != onTop) {
        // setWindowFlag hides a visible window, so it is shown again.
        const bool wasVisible = form->isVisible();
        form->setWindowFlag(Qt::WindowStaysOnTopHint, wantOnTop);
        if (wasVisible)
            form->show();
    }
}

void SaveFormPlacement(const QWidget* form) {
    if (!form)
        return;
    // The flag and the placement are two writes, and each one loads and saves the file.
    WriteFormValue(form, QStringLiteral("WStyle"),
                   form->windowFlags().testFlag(Qt::WindowStaysOnTopHint) ? QStringLiteral("1") : QStringLiteral("0"),
                   true);
    SaveWindowPlacement(form);
}

// With withSuffix, a key "Split" on a 1024x768 screen is read as "Split1024x768"; without a
// section or a local ini path, def is returned unread.
QString ReadFormValue(const QWidget* form, const QString& key, const QString& def, bool withSuffix) {
    const QString section = sectionOf(form);
    if (section.isEmpty() || LocalIni().isEmpty())
        return def;
    return IniFile(LocalIni()).readString(section, withSuffix ? key + ScreenSizeSuffix() : key, def);
}

void WriteFormValue(const QWidget* form, const QString& key, const QString& value, bool withSuffix) {
    const QString section = sectionOf(form);
    if (section.isEmpty() || LocalIni().isEmpty())
        return;
    // Loading the file afresh for every write keeps values that other windows have written since.
    IniFile ini(LocalIni());
    ini.writeString(section, withSuffix ? key + ScreenSizeSuffix() : key, value);
    if (!ini.save())
        SettingsWarning(QStringLiteral("Не удалось записать файл настроек %1: %2").arg(LocalIni(), ini.errorString()));
}

void LoadGridColumnWidths(const QWidget* form, QTableView* grid) {
    if (!form || !grid || !grid->model())
        return;
    const QAbstractItemModel* model = grid->model();
    for (int c = 0; c < model->columnCount(); ++c) {
        const QString key = grid->objectName() + QLatin1Char('_') + columnFieldName(model, c);
        const int current = grid->columnWidth(c);
        bool ok = false;
        // The current width is the default, so a missing key leaves the column unchanged.
        const int width = ReadFormValue(form, key, QString::number(current), true).trimmed().toInt(&ok);
        // A damaged value keeps the column as it is.
        if (ok && width >= 0)
            grid->setColumnWidth(c, width);
    }
}

void SaveGridColumnWidths(const QWidget* form, const QTableView* grid) {
    // Writes through one IniFile instead of WriteFormValue, so the section and path checks are
    // repeated here.
    if (!form || !grid || !grid->model() || sectionOf(form).isEmpty() || LocalIni().isEmpty())
        return;
    const QAbstractItemModel* model = grid->model();
    // One load and one save for all columns.
    IniFile ini(LocalIni());
    const QString suffix = ScreenSizeSuffix();
    for (int c = 0; c < model->columnCount(); ++c)
        ini.writeString(sectionOf(form), grid->objectName() + QLatin1Char('_') + columnFieldName(model, c) + suffix,
                        QString::number(grid->columnWidth(c)));
    if (!ini.save())
        SettingsWarning(QStringLiteral("Не удалось записать файл настроек %1: %2").arg(LocalIni(), ini.errorString()));
}

void SetFirstPlacement(QWidget* form, TFirstPlacement where) {
    if (form)
        form->setProperty(kFirstPlacementProperty, int(where));
}

// A null mainWindow clears the anchor.
void SetPlacementAnchor(QWidget* mainWindow) { anchor() = mainWindow; }

QRect FirstPlacementRect(const QWidget* form) {
    const QRect area = placementArea();
    const QRect own = normalRect(form);
    // For an 800-wide area at left 0 and a 300-wide window, left is (800-300)/2 = 250.
    const QRect centred((area.width() - own.width()) / 2 + area.left(), (area.height() - own.height()) / 2 + area.top(),
                        own.width(), own.height());
    const auto where = TFirstPlacement(form->property(kFirstPlacementProperty).toInt());
    if (where == TFirstPlacement::MainWindow) {
        // The upper left part of the screen, leaving room for a window list
        // beside it and a message window below it; at least 640 x 400 where
        // the screen allows that.
        const int width = std::max(area.width() * 45 / 100, std::min(640, area.width() - 4 * kGap - 280));
        const int height =
            std::max(area.height() * 55 / 100, std::min(400, area.height() - 2 * kTitleBar - 3 * kGap - 150));
        return QRect(area.left() + kGap, area.top() + kTitleBar + kGap, width, height);
    }
    const QWidget* main = anchor();
    // Centring is also the fallback when the anchor is unset or destroyed, or when the form is the
    // anchor itself.
    if (where == TFirstPlacement::Centred || !main || main == form)
        return centred;
    const QRect m = normalRect(main);
    // QRect::right() and bottom() are one less than left+width and top+height, hence the +1.
    const int right = m.right() + 1 + 2 * kGap;         // first column beside the main window
    const int below = m.bottom() + 1 + kGap + kTitleBar; // first row below it
    // Room from those starting points to the area's edge less one gap; it can be negative.
    const int roomBeside = area.right() + 1 - kGap - right;
    const int roomBelow = area.bottom() + 1 - kGap - below;
    if (where == TFirstPlacement::BelowMainWindow) {
        // Below needs at least 150 pixels (height capped at 400) and beside needs 250 (width
        // capped at 640); otherwise the window is centred.
        if (roomBelow >= 150)
            return QRect(m.left(), below, m.width(), std::min(roomBelow, 400));
        if (roomBeside >= 250)
            return QRect(right, m.top(), std::min(roomBeside, 640), m.height());
        return centred;
    }
    // Beside: right of the main window, else against the screen's right edge.
    if (roomBeside >= 250)
        return QRect(right, m.top(), std::min(roomBeside, 400), m.height());
    // Without room beside, the window, at most 280 wide, sits against the area's right edge and
    // may cover the main window.
    const int width = std::min(280, area.width() - 2 * kGap);
    return QRect(area.right() + 1 - kGap - width, m.top(), width, m.height());
}

void CenterForm(QWidget* form) {
    if (!form)
        return;
    const QSize screen = PlacementScreenSize();
    // Uses the whole screen size from the origin, not the available area. For a 301-wide window,
    // half rounds 150.5 to 150 under the default ties-to-even mode.
    auto half = [](int n) { return int(std::nearbyint(n / 2.0)); };
    form->move(half(screen.width()) - half(form->width()), half(screen.height()) - half(form->height()));
}

} // namespace tamsel::data
