// The program's dialogs in Russian. Qt's own file dialog (the one the
// program uses, so that it looks the same everywhere) and its standard
// buttons speak English when no translation is loaded; their labels and
// buttons are set here.
#pragma once

#include <QString>
#include <QStringList>

class QDialog;
class QDialogButtonBox;
class QFileDialog;
class QWidget;

namespace tamsel::widgets {

// "ОК" and "Отмена" that accept and reject dialog.
QDialogButtonBox* OkCancelButtons(QDialog* dialog);

// Labels and buttons of a dialog set up for saving or opening.
void SetFileDialogTexts(QFileDialog& dialog);

// Runs Qt's file dialog for saving (save) or opening a file in folder,
// starting with the name filter of index filter; true with the chosen file
// and the index of the chosen filter when the user confirmed.
bool RunFileDialog(QWidget* parent, const QString& caption, bool save, const QStringList& filters,
                   QString& folder, QString& fileName, int& filter);

} // namespace tamsel::widgets
