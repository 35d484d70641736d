/*
 * Holds the single process-wide set of dialog handlers, created on first use.
 */
#include "olap/grid/gridhooks.h"

namespace tamsel::olap {

TCubeGridDialogs& CubeGridDialogs() {
    static TCubeGridDialogs dialogs;
    return dialogs;
}

}  // namespace tamsel::olap
