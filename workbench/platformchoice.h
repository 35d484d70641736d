// The Qt platform the program starts on, chosen before the application is
// made (Qt ends the program when the platform it tries cannot start).
//
// A platform named in QT_QPA_PLATFORM is the user's choice and stays. Else,
// with a display (an X server that $DISPLAY names and that answers, or a
// Wayland session) the program starts as Qt chooses. Without one an
// unattended run, which shows nothing to anyone, runs on the offscreen
// platform; an interactive start cannot show its windows and ends with a
// message instead.
#pragma once

#include <QString>

namespace tamsel::workbench {

enum class TStartPlatform {
    AsChosen,  // QT_QPA_PLATFORM, or Qt's own choice on the display there is
    Offscreen, // QT_QPA_PLATFORM has been set to "offscreen"
    NoDisplay, // an interactive start without a display: do not start
};

TStartPlatform ChooseStartPlatform(bool unattended);

// What an interactive start without a display says before it ends.
QString NoDisplayMessage();

} // namespace tamsel::workbench
