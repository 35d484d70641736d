// The texts of the message boxes a recording seam was shown, in order.
#pragma once

#include "data/messageboxui.h"

#include <QStringList>

namespace tamsel::test {

// With markPlain, the texts of the plain error dialogs (the one a box falls
// back to before the language file is read) start "plain: ".
inline QStringList BoxTexts(const data::RecordingMessageBoxUi& ui, bool markPlain = false) {
    QStringList texts;
    for (const auto& shown : ui.shown)
        texts << (markPlain && shown.plain ? QStringLiteral("plain: ") : QString()) + shown.request.text;
    return texts;
}

} // namespace tamsel::test
