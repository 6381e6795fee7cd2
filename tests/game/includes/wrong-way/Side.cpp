// A board file that reaches online play: the include check refuses it.
#include <string>

#include "engine/Log.hpp"
#include "game/board/DiceController.hpp"
#include "game/online/OnlineSide.hpp"
#include "rules/Rules.hpp"
