/*
 * Keeps the login data in two function-local statics, the access level and the TLoginState record,
 * and serves the SYS getters from them; the group id and the role both come from the access level
 * alone.
 */
#include "data/loginstate.h"

#include "data/localsettings.h"
#include "data/strutils.h"

namespace tamsel::data {

namespace {

int& accessLevelSlot() {
    static int level = -1;
    return level;
}

} // namespace

int AccessLevel() { return accessLevelSlot(); }

void SetAccessLevel(int level) { accessLevelSlot() = level; }

TLoginState& LoginState() {
    static TLoginState state;
    return state;
}

void ResetLoginState() {
    accessLevelSlot() = -1;
    LoginState() = TLoginState();
}

QString GetSysUser() { return LoginState().UserName; }

double GetSysLoginDateTime() { return LoginState().LoginDateTime; }

int GetSysLoginId() { return LoginState().LoginId; }

void SetSysLoginId(int id) { LoginState().LoginId = id; }

int GetSysUserGroupId() { return AccessLevel(); }

// Only level 1 is ADMIN; -1 (nobody logged in) and 0 both give USER.
QString GetSysUserRole() { return AccessLevel() == 1 ? QStringLiteral("ADMIN") : QStringLiteral("USER"); }

QString GetSysComputerName() { return ReadComputerName(); }

QString GetSysTempPath() { return LocalSettings().TempPath; }

} // namespace tamsel::data
