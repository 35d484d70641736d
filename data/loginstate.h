// The process-wide login data: who is logged in, since when, with which
// role, and the getters that script and report functions read.
//
// The login fills it (stage by stage) and the logout sets AccessLevel back
// to -1; LoginState keeps its values after a logout until the next login
// overwrites them. Everything runs on the user-interface thread.
#pragma once

#include <QString>

namespace tamsel::data {

// -1 nobody logged in (also the start value), 0 a user, 1 an administrator
// (a member of the group with id 1).
int AccessLevel();
void SetAccessLevel(int level);

struct TLoginState {
    QString UserName;     // as typed at login
    QString UserPassword; // as typed at login; never logged or shown
    QString DbUser;       // database account from the user-info SQL
    QString DbPassword;   // its password after the password hook; never logged or shown
    QString ConnectionName;
    int DriverType = 0;
    double LoginDateTime = 0; // days since 30 December 1899, 0 before the first login
    int LoginId = 0;          // changed only by the script procedure SETSYSLOGINID
    QString GroupIds;         // ids of the user's groups, comma-separated, trimmed
};
TLoginState& LoginState();

// Back to the start values (AccessLevel -1, an empty LoginState).
void ResetLoginState();

// The getters behind SYSUSER, SYSLOGINDATETIME, SYSLOGINID, SYSUSERGROUPID,
// SYSUSERROLE, SYSCOMPUTERNAME and SYSTEMPPATH.
QString GetSysUser();
double GetSysLoginDateTime();
int GetSysLoginId();
void SetSysLoginId(int id);
int GetSysUserGroupId();    // AccessLevel
QString GetSysUserRole();   // "ADMIN" for AccessLevel 1, else "USER"
QString GetSysComputerName();
QString GetSysTempPath();   // the local settings' TempPath

} // namespace tamsel::data
