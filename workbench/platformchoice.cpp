/*
 * Picks the Qt platform before the application object exists, from the environment and a probe of
 * the X display.
 */
#include "workbench/platformchoice.h"

#include "platform/os/xdisplay.h"

namespace tamsel::workbench {

TStartPlatform ChooseStartPlatform(bool unattended) {
    if (!qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") ||
        os::XDisplayReachable())
        return TStartPlatform::AsChosen;
    if (!unattended)
        return TStartPlatform::NoDisplay;
    // Set before the application is built, since Qt reads QT_QPA_PLATFORM when it starts its
    // platform.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    return TStartPlatform::Offscreen;
}

QString NoDisplayMessage() {
    return QStringLiteral("Нет дисплея: окна программы показать негде (DISPLAY не задан или X-сервер не отвечает).\n"
                          "Запустите программу в графическом сеансе или без пользователя:\n"
                          "  tamsel КОД ПОЛЬЗОВАТЕЛЬ ПАРОЛЬ СКРИПТ TRUE");
}

} // namespace tamsel::workbench
