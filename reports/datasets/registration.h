// Registration of the report dataset classes with the report engine's
// class registry: what the designer's palette offers and what a template
// loads by class name.
#pragma once

namespace tamsel::reports {

// Registers the nine classes (a class already registered stays as it is).
// Registrations are counted: the classes leave the registry when the last
// user unregisters.
void RegisterReportDataSetClasses();
void UnregisterReportDataSetClasses();

} // namespace tamsel::reports
