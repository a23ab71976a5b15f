#pragma once
// Least form of the enemies-left counter: the field other Parts subtract from
// and the level-over flag. The gameplay-flow branch owns the full class (texts,
// the completion routine).

#include "platform/core/core.h"

#include <cstdint>

namespace kestrel {

class EnemyLeft : public Component {
public:
    int32_t myenemiesleft = 0;
    bool isComp = false;

    static inline Ref<EnemyLeft> instance;

    void awake() override;
};

}  // namespace kestrel
