// TCubeExpFm: the small floating text window of the cube window. One
// instance explains the data cell under the mouse ("Просмотр ячейки Куба"),
// another shows the cube's information text ("Информация по Кубу"). Both
// stay on top, are 200/255 opaque and keep their placement under a name
// shared by every cube window.
#pragma once

#include <QDialog>

class QPlainTextEdit;

namespace tamsel::olap {

class TCubeExpFm : public QDialog {
    Q_OBJECT
public:
    TCubeExpFm(QWidget* owner, bool isInfoWindow);

    QPlainTextEdit* Memo;
    bool IsInfoWindow() const { return isInfo_; }

    // Puts lines into the memo one by one: a line that differs is replaced,
    // missing lines are appended and extra lines removed, so an unchanged
    // text does not flicker.
    void UpdateLines(const QStringList& lines);
    QStringList Lines() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    bool isInfo_;
};

}  // namespace tamsel::olap
