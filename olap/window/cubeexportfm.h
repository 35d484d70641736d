// TCubeExportFm: asks for the file of a cube export and whether to open it
// afterwards. One dialog per cube window; it remembers one path per kind
// (HTML or Excel) and keeps the state of its check box between uses. The
// path is taken as typed.
#pragma once

#include <QDialog>
#include <functional>

class QCheckBox;
class QLineEdit;
class QPushButton;

namespace tamsel::olap {

class TCubeExportFm : public QDialog {
    Q_OBJECT
public:
    explicit TCubeExportFm(QWidget* parent = nullptr);

    QLineEdit* Edit1;
    QPushButton* Button3;  // "Обзор..."
    QCheckBox* CheckBox1;  // open the file after the export
    QPushButton* Button1;  // OK
    QPushButton* Button2;  // cancel

    // Caption, the file dialog's extension and filter; the path is emptied.
    void SetExportKind(bool html);
    bool IsHTML() const { return html_; }
    QString DefaultExt() const { return html_ ? QStringLiteral("html") : QStringLiteral("xls"); }
    QString Filter() const { return html_ ? QStringLiteral("Файл HTML (*.html)") : QStringLiteral("Файл MS Excel (*.xls)"); }

    // Picks a file for "Обзор..." (start name, filter; empty: cancelled).
    // Replaceable so that tests answer it headless.
    std::function<QString(QWidget* parent, const QString& fileName, const QString& filter)> ChooseFile;

    void accept() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void browse();
    bool html_ = true;
    QString htmlPath_, excelPath_;
};

}  // namespace tamsel::olap
