// Direction of the colour scale that the pivot grid's colour hint and the
// cube chart share.
#pragma once

namespace tamsel::olap {

enum TxhcColorSchema { xhcHighestIsHot, xhcHighestIsCold };

}  // namespace tamsel::olap
