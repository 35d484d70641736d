// The properties the designer's inspector shows for what is selected: a
// page, a band, a visible object, a non-visual object (from the class's
// property declarations, read and written by name), or the report itself.
// Each property has a kind that decides how it is edited, a getter giving
// its value as text and a setter taking text; setters refuse bad values
// with ERepError and leave the object as it was.
#pragma once

#include "platform/reportdesign/repdesigncanvas.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

namespace tamsel::report {

struct TRepDesignProp {
    enum class TKind { Text, Number, Boolean, Choice, EditableChoice, Editor, ReadOnly };
    QString Name;
    TKind Kind = TKind::Text;
    QStringList Choices;
    std::function<QString()> Get;
    std::function<void(const QString&)> Set;
    std::function<void()> Edit; // Editor: the button beside the value
};

// What the property list needs of the designer's dialogs.
struct TRepDesignPropHooks {
    std::function<void(TRepMemoView&)> EditMemoText;
    std::function<void(TRepPictureView&)> ChooseImage;
};

// The properties of the selection; with nothing selected those of the page
// shown (or, on the dialog page, of the report).
QList<TRepDesignProp> RepDesignProps(TRepReport& report, TRepPage* page, const TRepDesignSelection& selection,
                                     const TRepDesignPropHooks& hooks);

// Booleans as the inspector writes them.
inline const QString kRepTrue = QStringLiteral("True");
inline const QString kRepFalse = QStringLiteral("False");

} // namespace tamsel::report
