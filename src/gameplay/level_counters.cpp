/*
 * Keeps the level's counters and pays the coins for kills. Statistics counts events and writes
 * each number to as many as three text widgets; ScoreScript draws a kill's payment, shows a reward
 * object and stores the new coin total. Both read coins from the same wallet and keep no separate
 * balance. A kill must therefore be paid through ScoreScript before Statistics::killingEnemies
 * runs, or the coins shown there lag one payment behind.
 */
#include "gameplay/level_counters.h"

#include "economy/wallet.h"
#include "gameplay/gameplay_platform.h"

#include <cstdint>

namespace kestrel {

namespace {
using math::addSaturating;
// References that are unset are skipped, so a counter may be wired to fewer than three widgets.
// The list holds addresses, which avoids copying the references.
void show3(const Ref<SceneObject>& a, const Ref<SceneObject>& b, const Ref<SceneObject>& c, const std::string& text) {
    GameplayPlatform& p = GameplayPlatform::get();
    for (const Ref<SceneObject>* r : {&a, &b, &c})
        if (SceneObject* o = r->get()) p.setText(*o, text);
}
}  // namespace

void Statistics::awake() { instance = this; }

void Statistics::start() {
    CoinScore();
    Diamondsadd();
}

// Reads the total afresh instead of adding to myscore, so it is right whoever changed the wallet.
void Statistics::CoinScore() {
    myscore = economy::coins();
    show3(scores, scores1, scores2, numberText(myscore));
}

void Statistics::Diamondsadd() {
    // The stored total is the player's: bought and rewarded diamonds stay. (The start once
    // replaced it with a random 500 .. 1499, which lost every purchase.)
    GameplayPlatform& p = GameplayPlatform::get();
    // A player with no stored diamonds reads as 0.
    dimaonds = p.getInt("diamond");
    Dimaoondscore = dimaonds;
    Diamonndcurrentscore = 0;
    show3(DiamondScore, DiamondScore1, DiamondScore2, numberText(dimaonds));
}

// Refreshes the coins as well, because a kill normally changes them.
void Statistics::killingEnemies() {
    KillEnemyCount += 1;
    CoinScore();
    show3(KilledEnemies, KilledEnemies1, KilledEnemies2, numberText(KillEnemyCount));
}

// Counts rounds fired, one per call, and not rounds left: the combat link calls it for each gun
// round reported.
void Statistics::BulletsCount() {
    BulletsCountss += 1;
    show3(BulletText, BulletText1, BulletText2, numberText(BulletsCountss));
}

void Statistics::MissilesCount() {
    MissilesCountss += 1;
    show3(MissilesText, MissilesText1, MissilesText2, numberText(MissilesCountss));
}

// Shows the seconds it is given; the caller keeps the clock.
void Statistics::Time(int sec) {
    TimerCount = sec;
    show3(TimerText, TimerText1, TimerText2, numberText(TimerCount));
}

// Expects a percentage, neither scaled nor clamped here: a fraction such as 0.5 would read as half
// a percent, not as half health.
void Statistics::Healthh(float life) {
    health = life;
    show3(HealthText, HealthText1, HealthText2, floatText(health) + "%");
}

void Statistics::TotalEnemies(int) {}
void Statistics::Headshots() {}

// Runs update at once so that score holds the stored total before a payment can add to it.
// Coinsadd writes score back as the whole balance, so starting from a stale value would overwrite
// the player's coins.
void ScoreScript::start() {
    instance = this;
    update();
}

// Read every frame, so coins spent or earned elsewhere are in score before the next payment.
void ScoreScript::update() {
    score = economy::coins();
    if (SceneObject* t = textScore.get()) GameplayPlatform::get().setText(*t, numberText(score));
}

void ScoreScript::NewRandomObject() {
    const int n = static_cast<int>(scoreobjects.size());
    // With no reward objects there is nothing to show, but the kill is still paid.
    if (n > 0) {
        // The upper bound is excluded, so the draw is a valid index from 0 to n - 1.
        int drawn = Random::range(0, n);
        // The old object goes off before the new one comes on. If 2 is showing and 2 is drawn
        // again, it ends up on; the other order would leave it hidden. An index outside the list
        // switches nothing off.
        if (curentindex >= 0 && curentindex < n)
            if (SceneObject* o = scoreobjects[static_cast<size_t>(curentindex)].get()) o->setActive(false);
        curentindex = drawn;
        if (SceneObject* o = scoreobjects[static_cast<size_t>(drawn)].get()) o->setActive(true);
    }
    Coinsadd();
}

void ScoreScript::Coinsadd() {
    // Pays 100 to 199 coins, the upper bound being excluded.
    int drawn = Random::range(100, 200);
    // Stops at the integer limit instead of wrapping to a negative balance. The combat link takes
    // the change in score as the amount paid, so score must change within this call: 950 with a
    // draw of 135 becomes 1085, and the popup reads +135.
    score = addSaturating(score, drawn);
    currentscore = drawn;
    if (SceneObject* t = textScore.get()) GameplayPlatform::get().setText(*t, numberText(score));
    // Stores the whole total, not the amount added.
    economy::setCoins(score);
    // The payment is held only while this call runs.
    currentscore = 0;
}

// The strings, odd spellings included, are the names the registry knows these members by; renaming
// a member in C++ does not rename them.
void registerLevelCounterComponents() {
    ComponentRegistry::add<Statistics>("Statistics")
        .field("myscore", &Statistics::myscore)
        .field("scores", &Statistics::scores)
        .field("scores1", &Statistics::scores1)
        .field("scores2", &Statistics::scores2)
        .field("KillEnemyCount", &Statistics::KillEnemyCount)
        .field("KilledEnemies", &Statistics::KilledEnemies)
        .field("KilledEnemies1", &Statistics::KilledEnemies1)
        .field("KilledEnemies2", &Statistics::KilledEnemies2)
        .field("Dimaoondscore", &Statistics::Dimaoondscore)
        .field("Diamonndcurrentscore", &Statistics::Diamonndcurrentscore)
        .field("DiamondScore", &Statistics::DiamondScore)
        .field("DiamondScore1", &Statistics::DiamondScore1)
        .field("DiamondScore2", &Statistics::DiamondScore2)
        .field("BulletsCountss", &Statistics::BulletsCountss)
        .field("BulletText", &Statistics::BulletText)
        .field("BulletText1", &Statistics::BulletText1)
        .field("BulletText2", &Statistics::BulletText2)
        .field("MissilesCountss", &Statistics::MissilesCountss)
        .field("MissilesText", &Statistics::MissilesText)
        .field("MissilesText1", &Statistics::MissilesText1)
        .field("MissilesText2", &Statistics::MissilesText2)
        .field("TimerCount", &Statistics::TimerCount)
        .field("TimerText", &Statistics::TimerText)
        .field("TimerText1", &Statistics::TimerText1)
        .field("TimerText2", &Statistics::TimerText2)
        .field("health", &Statistics::health)
        .field("HealthText", &Statistics::HealthText)
        .field("HealthText1", &Statistics::HealthText1)
        .field("HealthText2", &Statistics::HealthText2)
        .op("CoinScore", &Statistics::CoinScore)
        .op("Diamondsadd", &Statistics::Diamondsadd)
        .op("killingEnemies", &Statistics::killingEnemies)
        .op("BulletsCount", &Statistics::BulletsCount)
        .op("MissilesCount", &Statistics::MissilesCount)
        .op("Time", &Statistics::Time)
        .op("Healthh", &Statistics::Healthh)
        .op("TotalEnemies", &Statistics::TotalEnemies)
        .op("Headshots", &Statistics::Headshots);
    ComponentRegistry::add<ScoreScript>("ScoreScript")
        .field("scoreobjects", &ScoreScript::scoreobjects)
        .field("score", &ScoreScript::score)
        .field("currentscore", &ScoreScript::currentscore)
        .field("textScore", &ScoreScript::textScore)
        .op("NewRandomObject", &ScoreScript::NewRandomObject)
        .op("Coinsadd", &ScoreScript::Coinsadd);
}

}  // namespace kestrel
