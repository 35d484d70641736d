/*
 * Builds the program's dialog parts with Russian texts. One function gives an OK/Cancel button box
 * wired to a dialog's accept and reject. Another sets the label texts of Qt's own file dialog.
 * RunFileDialog sets up that file dialog, runs it modally, and hands back the chosen file, its
 * folder and the filter index through its reference parameters.
 */
#include "platform/widgets/dialogtexts.h"

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QPushButton>

namespace tamsel::widgets {

QDialogButtonBox* OkCancelButtons(QDialog* dialog) {
    // The box is created without a parent, so nothing owns it until the caller puts it into a
    // layout or widget.
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("ОК"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Отмена"));
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    return buttons;
}

void SetFileDialogTexts(QFileDialog& dialog) {
    // The accept button's text follows the accept mode, so the mode must be set before this call;
    // RunFileDialog does so.
    const bool save = dialog.acceptMode() == QFileDialog::AcceptSave;
    dialog.setLabelText(QFileDialog::LookIn, QStringLiteral("Папка:"));
    dialog.setLabelText(QFileDialog::FileName, QStringLiteral("Имя файла:"));
    dialog.setLabelText(QFileDialog::FileType, QStringLiteral("Тип файла:"));
    dialog.setLabelText(QFileDialog::Accept, save ? QStringLiteral("Сохранить") : QStringLiteral("Открыть"));
    dialog.setLabelText(QFileDialog::Reject, QStringLiteral("Отмена"));
}

bool RunFileDialog(QWidget* parent, const QString& caption, bool save, const QStringList& filters,
                   QString& folder, QString& fileName, int& filter) {
    QFileDialog dialog(parent, caption, folder);
    dialog.setObjectName(save ? QStringLiteral("SaveFileDialog") : QStringLiteral("OpenFileDialog"));
    // Qt's own dialog is forced because label texts set with setLabelText show only in it, not in
    // a native dialog.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dialog.setNameFilters(filters);
    // A filter index that is negative or past the list leaves the dialog's default filter
    // selected.
    if (filter >= 0 && filter < filters.size())
        dialog.selectNameFilter(filters.at(filter));
    if (!fileName.isEmpty())
        dialog.selectFile(fileName);
    SetFileDialogTexts(dialog);
    // On cancel, or on an accept with no file, folder, fileName and filter keep the values passed
    // in.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return false;
    fileName = dialog.selectedFiles().first();
    folder = QFileInfo(fileName).absolutePath();
    // indexOf gives -1 for a filter not in the list, and max turns that into 0.
    filter = std::max(0, int(filters.indexOf(dialog.selectedNameFilter())));
    return true;
}

} // namespace tamsel::widgets
