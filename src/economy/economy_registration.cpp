/*
 * Binds the economy's seam to the engine's store, then enters this folder's components in the
 * component registry. Each component gets a text name, and its fields and operations are bound as
 * pairs of a text name and a member pointer. Scene files and buttons know only the text, so a C++
 * member can be renamed freely while its string stays as it is, and changing a string breaks the
 * scenes that use it.
 */
#include "economy/economy_registration.h"

#include "economy/ads_manager.h"
#include "economy/app_open.h"
#include "economy/banner_clearance.h"
#include "economy/deduction_money.h"
#include "economy/economy_platform.h"
#include "economy/show_total_quantites_left.h"

namespace kestrel {

void registerEconomyComponents() {
    // The adapter installed here is a function-local static, so a repeated call installs the same
    // object again.
    installEconomyEngineAdapter();
    ComponentRegistry::add<KeepClearOfBanner>("KeepClearOfBanner").field("margin", &KeepClearOfBanner::margin);
    ComponentRegistry::add<CoinPrice>("CoinPrice").field("price", &CoinPrice::price);
    // payPendingRewards() also calls four of these operations: GiveDiamond, TransferMissiles and
    // GiveBullets with an amount, GiveCoin with none. A changed signature has to suit both the
    // registry and those calls.
    ComponentRegistry::add<DeductionMoney>("DeductionMoney")
        .field("isDiamond", &DeductionMoney::isDiamond)
        .field("isBullets", &DeductionMoney::isBullets)
        .field("isMissiles", &DeductionMoney::isMissiles)
        .field("DiamondsPanel", &DeductionMoney::DiamondsPanel)
        .field("BulletssPanel", &DeductionMoney::BulletssPanel)
        .field("MissilesPanel", &DeductionMoney::MissilesPanel)
        .op("DeductCoin", &DeductionMoney::DeductCoin)
        .op("GiveDiamond", &DeductionMoney::GiveDiamond)
        .op("GiveCoin", &DeductionMoney::GiveCoin)
        .op("TransferMissiles", &DeductionMoney::TransferMissiles)
        .op("GiveBullets", &DeductionMoney::GiveBullets)
        .op("WatchAddforDiamond", &DeductionMoney::WatchAddforDiamond)
        .op("WatchAddforCoin", &DeductionMoney::WatchAddforCoin)
        .op("WatchAddforMissiles", &DeductionMoney::WatchAddforMissiles)
        .op("WatchAddforBullets", &DeductionMoney::WatchAddforBullets)
        .op("Ads", &DeductionMoney::Ads);

    // The texts are registered from two parallel lists: entry i of fieldNames() names entry i of
    // kTexts. Index 9, for example, is "TotalBullets" in both. An entry inserted in only one list
    // would bind the later names to the wrong widgets.
    auto totals = ComponentRegistry::add<ShowTotalQuantitesLeft>("ShowTotalQuantitesLeft");
    static constexpr Ref<Text> ShowTotalQuantitesLeft::*kTexts[] = {
        &ShowTotalQuantitesLeft::TotalScore,    &ShowTotalQuantitesLeft::TotalScore1,
        &ShowTotalQuantitesLeft::TotalScore2,   &ShowTotalQuantitesLeft::TotalScore3,
        &ShowTotalQuantitesLeft::TotalScore4,   &ShowTotalQuantitesLeft::TotalScore5,
        &ShowTotalQuantitesLeft::TotalScore6,   &ShowTotalQuantitesLeft::TotalScore7,
        &ShowTotalQuantitesLeft::TotalScore8,   &ShowTotalQuantitesLeft::TotalBullets,
        &ShowTotalQuantitesLeft::TotalMissiles, &ShowTotalQuantitesLeft::TotalDiamond,
        &ShowTotalQuantitesLeft::TotalDiamond1, &ShowTotalQuantitesLeft::TotalDiamond2,
        &ShowTotalQuantitesLeft::TotalDiamond3, &ShowTotalQuantitesLeft::TotalDiamond4,
        &ShowTotalQuantitesLeft::TotalDiamond5, &ShowTotalQuantitesLeft::TotalDiamond6,
        &ShowTotalQuantitesLeft::TotalDiamond7, &ShowTotalQuantitesLeft::TotalDiamond8};
    // The bound is kTextCount, not the length of kTexts, so raising the count without adding a
    // pointer would read past the array.
    for (int i = 0; i < ShowTotalQuantitesLeft::kTextCount; ++i)
        totals.field(ShowTotalQuantitesLeft::fieldNames()[i], kTexts[i]);

    ComponentRegistry::add<AdsManager>("AdsManager")
        .field("_adUnitId", &AdsManager::_adUnitId)
        .field("_adUnitIdInterstitial", &AdsManager::_adUnitIdInterstitial)
        .field("_adUnitIdReward", &AdsManager::_adUnitIdReward)
        .op("ShowInterstitial", &AdsManager::ShowInterstitial)
        .op("ShowRewardedVideo", &AdsManager::ShowRewardedVideo)
        .op("ShowBanner", &AdsManager::ShowBanner)
        .op("CreateBannerView", &AdsManager::CreateBannerView)
        .op("HideBanner", &AdsManager::HideBanner)
        .op("LoadRewardedAd", &AdsManager::LoadRewardedAd)
        .op("LoadLoadInterstitialAd", &AdsManager::LoadLoadInterstitialAd);

    // This "_adUnitId" is bound to AppOpen's own member, separate from the AdsManager field of the
    // same name.
    ComponentRegistry::add<AppOpen>("AppOpen")
        .field("_adUnitId", &AppOpen::_adUnitId)
        .op("LoadAppOpenAd", &AppOpen::LoadAppOpenAd)
        .op("ShowAppOpenAd", &AppOpen::ShowAppOpenAd);
}

}  // namespace kestrel
