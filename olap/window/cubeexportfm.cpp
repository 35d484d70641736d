/*
 * Builds the dialog that asks for an export file: a path field with a browse button, an
 * open-afterwards check box, and OK and Cancel. The caller sets the kind with SetExportKind, which
 * empties the field. showEvent then refills the field with the path last accepted for that kind,
 * and accept stores the typed text back under the kind, so the HTML and Excel paths are remembered
 * apart. Cancel keeps the stored path.
 */
#include "olap/window/cubeexportfm.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace tamsel::olap {

TCubeExportFm::TCubeExportFm(QWidget* parent) : QDialog(parent) {
    auto* grid = new QGridLayout(this);
    auto* label = new QLabel(QStringLiteral("Файл"), this);
    Edit1 = new QLineEdit(this);
    Edit1->setMinimumWidth(320);
    label->setBuddy(Edit1);
    Button3 = new QPushButton(QStringLiteral("Обзор..."), this);
    CheckBox1 = new QCheckBox(QStringLiteral("Открыть файл после экспорта"), this);
    CheckBox1->setChecked(true);
    Button1 = new QPushButton(QStringLiteral("OK"), this);
    Button1->setDefault(true);
    Button2 = new QPushButton(QStringLiteral("Отмена"), this);
    grid->addWidget(label, 0, 0);
    grid->addWidget(Edit1, 0, 1);
    grid->addWidget(Button3, 0, 2);
    grid->addWidget(CheckBox1, 1, 1, 1, 2);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Button1);
    buttons->addWidget(Button2);
    grid->addLayout(buttons, 2, 0, 1, 3);
    connect(Button1, &QPushButton::clicked, this, &TCubeExportFm::accept);
    connect(Button2, &QPushButton::clicked, this, &TCubeExportFm::reject);
    connect(Button3, &QPushButton::clicked, this, &TCubeExportFm::browse);
    // By default an open-file dialog asks, starting from the given name.
    ChooseFile = [](QWidget* parent, const QString& fileName, const QString& filter) {
        return QFileDialog::getOpenFileName(parent, QString(), fileName, filter);
    };
    SetExportKind(true);
}

void TCubeExportFm::SetExportKind(bool html) {
    html_ = html;
    setWindowTitle(html ? QStringLiteral("Экспорт в HTML") : QStringLiteral("Экспорт в MS Excel"));
    Edit1->clear();
}

void TCubeExportFm::showEvent(QShowEvent* event) {
    Edit1->setText(html_ ? htmlPath_ : excelPath_);
    QDialog::showEvent(event);
    Edit1->setFocus();
}

void TCubeExportFm::accept() {
    (html_ ? htmlPath_ : excelPath_) = Edit1->text();
    QDialog::accept();
}

void TCubeExportFm::browse() {
    // The start name is a wildcard of the kind's extension, such as *.xls.
    QString path = ChooseFile(this, QStringLiteral("*.") + DefaultExt(), Filter());
    if (!path.isEmpty())
        Edit1->setText(path);
}

}  // namespace tamsel::olap
