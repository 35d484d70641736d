// TLoadFm: the splash window shown while the program block creates its
// modules. Each created module appends a dot to the label; FinishLoading
// says the loading is over and lets a timer destroy the window shortly after.
#pragma once

#include <QWidget>

class QFrame;
class QLabel;
class QTimer;

namespace tamsel::workbench {

class TLoadFm : public QWidget {
    Q_OBJECT
public:
    explicit TLoadFm(QWidget* parent = nullptr);
    ~TLoadFm() override;

    // Appends text to the label and processes pending events so the window
    // repaints.
    void AppendProgress(const QString& text);
    // "Загрузка программы завершена.", then the window destroys itself
    // interval milliseconds later.
    void FinishLoading(int interval);
    void Timer1Timer();

    QFrame* Shape1;
    QLabel* Image1;
    QLabel* Label1;
    QTimer* Timer1;
};

} // namespace tamsel::workbench
