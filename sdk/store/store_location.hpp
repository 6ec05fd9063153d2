#pragma once

#include <string_view>

#include "sdk/error.hpp"
#include "sdk/expected.hpp"

namespace halvorsine::sdk::store {

// A store location names one store directory inside the data directory: it must be exactly one
// plain directory name. Refused: the empty text, "." and "..", any "/" or "\", a NUL, and a
// leading drive designator ("C:"), so that no location reaches outside the data directory on
// any platform. Fails with "invalid store location".
Expected<Unit, Error> check_store_location(std::string_view location);

}  // namespace halvorsine::sdk::store
