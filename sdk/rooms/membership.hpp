#pragma once

#include <optional>
#include <string_view>

namespace halvorsine::sdk::rooms {

// The user's own membership of a room, as sync reports it.
enum class Membership { join, invite, leave, knock, ban };

// The wire text ("join", "invite", "leave", "knock", "ban").
std::string_view membership_name(Membership membership);

// The membership of a wire text; none for any other text.
std::optional<Membership> parse_membership(std::string_view text);

}  // namespace halvorsine::sdk::rooms
