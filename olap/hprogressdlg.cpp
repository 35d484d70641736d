/*
 * Runs a cube job inside a fixed-size modal box and shows its progress. Execute stores the job and
 * enters exec. The first showEvent posts kStartEvent, and event runs the job through
 * TCubeProgress::Execute and ends the modal loop. The job reports back through the progress hooks.
 * Cancel from the button, Escape or closing while it runs only calls Cancel, so the job itself
 * must stop. InstallCubeDialogs registers this dialog and a wait cursor with the engine.
 */
#include "olap/hprogressdlg.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>

namespace tamsel::olap {

namespace {
// The event that starts the build once the dialog is shown.
const QEvent::Type kStartEvent = QEvent::User;
}  // namespace

THProgressDlg::THProgressDlg(QWidget* owner, bool useProgressBar)
    : QDialog(owner), TCubeProgress(useProgressBar) {
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    // The layout uses fixed pixel positions; the bar and the text label share one spot, and only
    // one of them is shown.
    setFixedSize(394, 88);
    ProgressBar = new QProgressBar(this);
    ProgressBar->setGeometry(8, 24, 377, 17);
    ProgressBar->setRange(0, 100);
    ProgressBar->setValue(0);
    ProgressBar->setTextVisible(false);
    ProgressText = new QLabel(this);
    ProgressText->move(8, 24);
    ProgressText->resize(377, 17);
    StatusText = new QLabel(this);
    StatusText->hide();
    CancelButton = new QPushButton(QStringLiteral("Отмена"), this);
    CancelButton->setGeometry(152, 56, 75, 25);
    connect(CancelButton, &QPushButton::clicked, this, &THProgressDlg::CancelButtonClick);
    ProgressBar->setVisible(useProgressBar);
    ProgressText->setVisible(!useProgressBar);
    // Centred across, a third of the way down.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->geometry();
        // The box is placed relative to the primary screen, not to its owner.
        move(area.x() + (area.width() - width()) / 2, area.y() + (area.height() - height()) / 3);
    }
}

THProgressDlg::~THProgressDlg() = default;

void THProgressDlg::SetCaption(const QString& text) {
    TCubeProgress::SetCaption(text);
    setWindowTitle(text);
}

void THProgressDlg::Execute(const std::function<void()>& job) {
    job_ = job;
    started_ = false;
    exec();
    // The job always ran to its end inside the modal loop; a dialog that was
    // never shown (no event loop reached it) runs it now.
    if (!started_)
        TCubeProgress::Execute(job_);
}

void THProgressDlg::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    // Posting rather than running here lets the box paint first. started_ prevents a second post
    // when the dialog is shown again.
    if (!executing_ && !started_)
        QCoreApplication::postEvent(this, new QEvent(kStartEvent));
}

bool THProgressDlg::event(QEvent* e) {
    if (e->type() != kStartEvent)
        return QDialog::event(e);
    // A duplicate start event is swallowed so the job cannot run twice.
    if (started_)
        return true;
    started_ = true;
    TCubeProgress::Execute(job_);
    // The job has returned, so the dialog hides and ends exec with Rejected; the result code
    // carries no outcome.
    hide();
    QDialog::done(QDialog::Rejected);
    return true;
}

void THProgressDlg::CancelButtonClick() {
    Cancel();
    // After the job has finished, Cancel alone leaves the box open, so the button also closes it.
    if (finished_)
        QDialog::done(QDialog::Rejected);
}

void THProgressDlg::reject() {
    // Escape: a running build is asked to stop; the box closes when it has.
    if (executing_)
        Cancel();
    else
        QDialog::reject();
}

void THProgressDlg::closeEvent(QCloseEvent* e) {
    if (executing_) {
        Cancel();
        e->ignore();
        return;
    }
    QDialog::closeEvent(e);
}

void THProgressDlg::ShowWindow() {
    if (!isVisible())
        show();
}

void THProgressDlg::BarMaxChanged(int max) {
    ProgressBar->setMaximum(max);
    // A new maximum restarts the bar at 1, not 0.
    ProgressBar->setValue(1);
}

// Example: maximum 10, value 9, step 5 gives 10; the bar never passes its maximum.
void THProgressDlg::BarStep(int step) { ProgressBar->setValue(std::min(ProgressBar->maximum(), ProgressBar->value() + step)); }

void THProgressDlg::TextChanged(const QString& text) { ProgressText->setText(text); }

// The progress hooks call this during the job; it is where clicks on Cancel are handled.
void THProgressDlg::ProcessMessages() { QCoreApplication::processEvents(); }

void InstallCubeDialogs() {
    SetCubeProgressFactory([](bool useProgressBar) -> std::unique_ptr<TCubeProgress> {
        // The dialog's owner is whichever window is active when a build starts, possibly none.
        return std::make_unique<THProgressDlg>(QApplication::activeWindow(), useProgressBar);
    });
    SetWaitCursorHandler([](bool on) {
        if (on)
            QApplication::setOverrideCursor(Qt::WaitCursor);
        else
            QApplication::restoreOverrideCursor();
    });
}

void RemoveCubeDialogs() {
    SetCubeProgressFactory(nullptr);
    SetWaitCursorHandler(nullptr);
}

}  // namespace tamsel::olap
