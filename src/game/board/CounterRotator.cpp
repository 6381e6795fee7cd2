#include "game/board/CounterRotator.hpp"

#include "engine/Object.hpp"
#include "game/board/Rotator.hpp"

namespace quartet {

void CounterRotator::Update() {
    if (hasRotated || !rotator || rotator->rotationValue == 0) return;
    hasRotated = true;
    object().Rotate(-float(rotator->rotationValue));
}

}  // namespace quartet
