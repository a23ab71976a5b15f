#pragma once
// The in-level counters (coins, diamonds, kills, gun shots, missiles fired,
// seconds left, health) and the kill reward. Other components report to them
// through `instance`, a weak handle: it reads as null once the scene that held
// the counters is gone, so a late report is skipped instead of reaching freed memory.
//
// Each counter is shown in three text widgets that always carry the same value.

#include "platform/core/core.h"

#include <cstdint>
#include <vector>

namespace kestrel {

class Statistics : public Component {
public:
    int32_t myscore = 0;
    Ref<SceneObject> scores, scores1, scores2;
    int32_t KillEnemyCount = 0;
    Ref<SceneObject> KilledEnemies, KilledEnemies1, KilledEnemies2;
    int32_t Dimaoondscore = 0;        // the stored total read at the start
    int32_t Diamonndcurrentscore = 0; // kept for content; always 0
    Ref<SceneObject> DiamondScore, DiamondScore1, DiamondScore2;
    int32_t BulletsCountss = 0;
    Ref<SceneObject> BulletText, BulletText1, BulletText2;
    int32_t MissilesCountss = 0;
    Ref<SceneObject> MissilesText, MissilesText1, MissilesText2;
    int32_t TimerCount = 0;
    Ref<SceneObject> TimerText, TimerText1, TimerText2;
    float health = 0;
    Ref<SceneObject> HealthText, HealthText1, HealthText2;

    static inline Ref<Statistics> instance;

    void CoinScore();
    void Diamondsadd();
    void killingEnemies();
    void BulletsCount();
    void MissilesCount();
    void Time(int sec);
    void Healthh(float life);
    void TotalEnemies(int total);
    void Headshots();

    void awake() override;
    void start() override;

    int32_t storedDiamonds() const { return dimaonds; }

private:
    int32_t dimaonds = 0;
};

class ScoreScript : public Component {
public:
    std::vector<Ref<SceneObject>> scoreobjects;  // reward objects; one is shown after each kill
    int32_t score = 0;
    int32_t currentscore = 0;
    Ref<SceneObject> textScore;

    static inline Ref<ScoreScript> instance;

    void NewRandomObject();
    void Coinsadd();

    void start() override;
    void update() override;

    int32_t shownIndex() const { return curentindex; }

private:
    int32_t curentindex = 0;
};

void registerLevelCounterComponents();

}  // namespace kestrel
