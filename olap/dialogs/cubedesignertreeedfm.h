// The cube designer's name prompt for a new user fact: one edit that keeps
// its text from one showing to the next, offered selected so that typing
// replaces the previous name.
#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

namespace tamsel::olap {

class TCubeDesignerTreeEdFm : public QDialog {
    Q_OBJECT
public:
    explicit TCubeDesignerTreeEdFm(QWidget* parent = nullptr);

    QLabel* Label1;
    QLineEdit* Edit;
    QPushButton* OkBtn;
    QPushButton* CancelBtn;

protected:
    void showEvent(QShowEvent* event) override;
};

}  // namespace tamsel::olap
