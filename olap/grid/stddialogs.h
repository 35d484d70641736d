// The standard dialogs the cube windows use (a line of text, a colour, a
// font), with the program's own Russian texts instead of the toolkit's
// English ones: while such a dialog is shown, a translator supplies its
// captions, labels and buttons.
#pragma once

#include <QColor>
#include <QFont>
#include <QString>

class QWidget;

namespace tamsel::olap {

// A line of text; false when cancelled (text then stays as it was).
bool InputQueryText(QWidget* parent, const QString& caption, const QString& prompt, QString& text);
// A colour, starting from color; false when cancelled.
bool ChooseColor(QWidget* parent, QColor& color);
// A font, starting from font; false when cancelled.
bool ChooseFont(QWidget* parent, QFont& font);

// While an object of this class lives, the toolkit's texts of these
// dialogs (and of standard OK and Cancel buttons) are the program's Russian
// ones. Objects may nest.
class TRussianDialogTexts {
public:
    TRussianDialogTexts();
    ~TRussianDialogTexts();
    TRussianDialogTexts(const TRussianDialogTexts&) = delete;
    TRussianDialogTexts& operator=(const TRussianDialogTexts&) = delete;
    // The Russian text of a toolkit text of a context; empty when the
    // program has none.
    static QString Text(const char* context, const char* source);
};

}  // namespace tamsel::olap
