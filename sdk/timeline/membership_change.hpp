#pragma once

#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>

namespace halvorsine::sdk::timeline {

// What an `m.room.member` event changed, from its membership, the previous one
// (`unsigned.prev_content`) and whether the member changed it themselves: "Joined", "Left",
// "Kicked", "InvitationAccepted", and so on; "None" for a join over a join that changed
// nothing; none for a pair no rule covers.
std::optional<std::string> membership_change_of(const nlohmann::json& event);

// A join over a join that changed the display name or the avatar.
bool is_profile_change(const nlohmann::json& event);

}  // namespace halvorsine::sdk::timeline
