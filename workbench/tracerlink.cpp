/*
 * A single shared link for the program, made on first use.
 */
#include "workbench/tracerlink.h"

namespace tamsel::workbench {

TTracerLink& TracerLink() {
    static TTracerLink link;
    return link;
}

bool TracerExists() { return TracerLink().Exists && TracerLink().Exists(); }

} // namespace tamsel::workbench
