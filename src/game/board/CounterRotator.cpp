#include "game/board/CounterRotator.hpp"

#include "engine/Object.hpp"
#include "game/board/Rotator.hpp"

namespace quartet {

void CounterRotator::Update() {
    if (!hasRotated) {
        if (!rotator || rotator->rotationValue == 0) return;
        hasRotated = true;
        object().Rotate(-float(rotator->rotationValue));
    }
    WantUpdate(false);  // nothing more to do, frame after frame
}

}  // namespace quartet
