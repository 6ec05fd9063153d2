#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace halvorsine::sdk::rooms {

// The direct-chat targets of each room, from the content of the global `m.direct` account
// data (user id → list of room ids), turned around: room id → user ids, in user id order.
// Entries of the wrong shape are skipped.
using DirectTargets = std::map<std::string, std::vector<std::string>, std::less<>>;

// From the whole `m.direct` event's JSON text; empty for anything that is not such an event.
DirectTargets direct_targets_from_event(std::string_view event_json);

}  // namespace halvorsine::sdk::rooms
