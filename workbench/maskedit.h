// TMaskEdit: a line edit with an edit mask in the notation scripts use
// (data/editmask.h reads it).
//
// Qt's input masks use other letters for the same codes; TranslateEditMask
// maps one notation onto the other and records which positions are fixed,
// so that Text() can leave them out when the mask says so.
#pragma once

#include <QLineEdit>
#include <QString>
#include <vector>

namespace tamsel::workbench {

struct TEditMask {
    QString QtMask;             // for QLineEdit::setInputMask ("" without a mask)
    bool KeepLiterals = true;   // the text read back holds the fixed characters
    std::vector<bool> Literal;  // per shown position: a fixed character
};

// The translation of a mask; dateSeparator stands for "/".
TEditMask TranslateEditMask(const QString& mask, QChar dateSeparator);

class TMaskEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit TMaskEdit(QWidget* parent = nullptr);

    QString EditMask() const { return editMask_; }
    // The date separator is that of the engine's short date format.
    void SetEditMask(const QString& mask);
    // The text as the mask keeps it: with a mask, positions still empty are
    // left out, and so are the fixed characters unless the mask keeps them.
    QString Text() const;

private:
    QString editMask_;
    TEditMask translated_;
};

} // namespace tamsel::workbench
