/*
 * Picks where the designer's questions go: a function-local static pointer holds the installed
 * TRepDesignerUi, and CurrentRepDesignerUi falls back to a static TRepQtDesignerUi while none is
 * installed. The Qt implementation answers through message boxes under the designer's caption and
 * through widgets::RunFileDialog, starting from the folder of the name it is given.
 */
#include "platform/reportdesign/repdesignerui.h"

#include "platform/widgets/dialogtexts.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>

namespace tamsel::report {

TRepDesignerUi::~TRepDesignerUi() = default;

namespace {
// A function-local static, so the pointer is null until SetRepDesignerUi installs one; both
// functions share it through the returned reference.
TRepDesignerUi*& installed() {
    static TRepDesignerUi* ui = nullptr;
    return ui;
}
} // namespace

TRepDesignerUi& CurrentRepDesignerUi() {
    static TRepQtDesignerUi qt;
    return installed() ? *installed() : qt;
}

TRepDesignerUi* SetRepDesignerUi(TRepDesignerUi* ui) {
    TRepDesignerUi* previous = installed();
    installed() = ui;
    return previous;
}

TRepDesignerUi::TAnswer TRepQtDesignerUi::AskSaveChanges(QWidget* parent, const QString& text) {
    switch (QMessageBox::question(parent, QStringLiteral("Дизайнер отчетов"), text,
                                  QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Yes)) {
    case QMessageBox::Yes: return TAnswer::Yes;
    case QMessageBox::No: return TAnswer::No;
    // Anything but Yes or No, including a box closed without a button, counts as Cancel.
    default: return TAnswer::Cancel;
    }
}

void TRepQtDesignerUi::ShowError(QWidget* parent, const QString& text) {
    QMessageBox::critical(parent, QStringLiteral("Дизайнер отчетов"), text);
}

void TRepQtDesignerUi::ShowInfo(QWidget* parent, const QString& text) {
    QMessageBox::information(parent, QStringLiteral("Дизайнер отчетов"), text);
}

bool TRepQtDesignerUi::ChooseOpenFile(QWidget* parent, const QStringList& filters, QString& fileName) {
    // An empty name passes no folder; otherwise the folder is the directory holding the file, e.g.
    // "/t/a.xml" gives "/t".
    QString folder = fileName.isEmpty() ? QString() : QFileInfo(fileName).absolutePath();
    int filter = 0;
    return widgets::RunFileDialog(parent, QStringLiteral("Открыть форму отчета"), false, filters, folder, fileName,
                                  filter);
}

bool TRepQtDesignerUi::ChooseImageFile(QWidget* parent, QString& fileName) {
    QString folder = fileName.isEmpty() ? QString() : QFileInfo(fileName).absolutePath();
    int filter = 0;
    return widgets::RunFileDialog(parent, QStringLiteral("Рисунок"), false,
                                  {QStringLiteral("Рисунки (*.png *.jpg *.jpeg)")}, folder, fileName, filter);
}

} // namespace tamsel::report
