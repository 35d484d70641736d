// The progress dialog of a cube build: a small modal box with a progress
// bar (or a running row count) and a Cancel button.
//
// The build runs inside the dialog: Execute shows the dialog modally and
// starts the build from an event posted once the dialog is on screen, so
// the user sees the box before the first row is read. The build reports
// rows through the engine's progress counters; every 100 rows pending
// events are processed, which is how Cancel reaches the build (it raises
// "Обработка прервана пользователем" at the next row). Closing the box or
// pressing Escape while the build runs counts as Cancel; the box closes
// when the build returns.
#pragma once

#include "olap/engine/cubeprogress.h"

#include <QDialog>

class QLabel;
class QProgressBar;
class QPushButton;

namespace tamsel::olap {

class THProgressDlg : public QDialog, public TCubeProgress {
    Q_OBJECT
public:
    THProgressDlg(QWidget* owner, bool useProgressBar);
    ~THProgressDlg() override;

    void Execute(const std::function<void()>& job) override;
    void SetCaption(const QString& text) override;

    QProgressBar* ProgressBar;
    QLabel* ProgressText;
    QLabel* StatusText;
    QPushButton* CancelButton;

public slots:
    void reject() override;

protected:
    bool event(QEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

    void ShowWindow() override;
    void BarMaxChanged(int max) override;
    void BarStep(int step) override;
    void TextChanged(const QString& text) override;
    void ProcessMessages() override;

private:
    void CancelButtonClick();

    std::function<void()> job_;
    bool started_ = false;
};

// Makes cube builds run inside THProgressDlg and long cube operations show
// the wait cursor; RemoveCubeDialogs undoes it.
void InstallCubeDialogs();
void RemoveCubeDialogs();

}  // namespace tamsel::olap
