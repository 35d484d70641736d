// TModalFm: the plain base window of the tree, selection and tool windows.
//
// A top-level window (shown on its own or modally) with a status bar at the
// bottom; descendants put their tool bar and contents into ClientLayout().
// The status bar's simple text is a label, so the hints of tool-bar buttons
// shown over it do not wipe it.
#pragma once

#include <QDialog>

class QLabel;
class QStatusBar;
class QVBoxLayout;

namespace tamsel::workbench {

class TModalFm : public QDialog {
    Q_OBJECT
public:
    explicit TModalFm(QWidget* parent = nullptr);

    QStatusBar* StatusBar1;
    void SetStatusText(const QString& text);
    QString StatusText() const;

protected:
    QVBoxLayout* ClientLayout() const { return client_; }

private:
    QVBoxLayout* client_;
    QLabel* statusText_;
};

} // namespace tamsel::workbench
