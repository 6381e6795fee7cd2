// An online file that uses the records: allowed only when their folder is listed itself.
#include "game/online/Utils.hpp"
#include "game/online/records/RoomData.hpp"
