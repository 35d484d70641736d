// Registration of the program's own report objects with the engine: the
// script table and the string list. The report data module registers them
// when it is created and unregisters them when the last module goes; a
// class already registered is not registered twice.
#pragma once

namespace tamsel::reports {

void RegisterReportObjectClasses();
void UnregisterReportObjectClasses();

} // namespace tamsel::reports
