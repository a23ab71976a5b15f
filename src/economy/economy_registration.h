#pragma once

namespace kestrel {

// Registers DeductionMoney, ShowTotalQuantitesLeft, AdsManager and AppOpen with
// their fields and operations, so scene files can place them and buttons call them.
void registerEconomyComponents();

}  // namespace kestrel
