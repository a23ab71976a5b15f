/*
 * Reads and writes the balances through the economy's seam and keeps no copy, so each call starts
 * from the stored value.
 */
#include "economy/wallet.h"

#include "economy/economy_platform.h"
#include "platform/core/math.h"
#include "weapons/player_stock.h"

namespace kestrel::economy {

namespace {
constexpr const char* kCoinsKey = "score";
}

int32_t coins() { return EconomyPlatform::get().getInt(kCoinsKey); }

void setCoins(int32_t balance) { EconomyPlatform::get().setInt(kCoinsKey, balance); }

int32_t addCoins(int64_t amount) {
    // A balance of 2147483000 plus 1000 stops at 2147483647.
    const int32_t sum = math::addSaturating(coins(), amount);
    setCoins(sum);
    return sum;
}

int32_t stock(const char* key) { return weapons::playerStock(key, EconomyPlatform::get().getInt(key)); }

int32_t addStock(const char* key, int64_t amount) {
    const int32_t sum = math::addSaturating(stock(key), amount);
    EconomyPlatform::get().setInt(key, sum);
    return sum;
}

}  // namespace kestrel::economy
