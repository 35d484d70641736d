// The administration windows, each a single instance found again by its
// component name: the users and groups window ("UserGroupFm"), the menu,
// variable and ini-text trees ("MenuTreeFm", "MxVarTreeFm", "MxIniTreeFm")
// and the object viewer ("ObjViewerFm"). Each Show function creates its
// window when there is none and brings it to the front.
//
// InstallAdminWindows gives the COMMONFORM procedures UserGroupShow,
// MenuShowTree, VarShowTree and IniShowTree their windows.
#pragma once

namespace tamsel::workbench {

class TMenuTreeFm;
class TMxIniTreeFm;
class TMxVarTreeFm;
class TObjViewerFm;
class TUserGroupFm;

TUserGroupFm* ShowUserGroupWindow();
TMenuTreeFm* ShowMenuTreeWindow();
TMxVarTreeFm* ShowVarTreeWindow();
TMxIniTreeFm* ShowIniTreeWindow();
TObjViewerFm* ShowObjViewerWindow();

void InstallAdminWindows();
void UninstallAdminWindows();

} // namespace tamsel::workbench
