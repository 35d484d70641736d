// The report designer's questions and messages through the program's own
// message boxes, installed by the report data module.
#pragma once

namespace tamsel::report {
class TRepDesignerUi;
}

namespace tamsel::reports {

report::TRepDesignerUi& ProgramDesignerUi();

} // namespace tamsel::reports
