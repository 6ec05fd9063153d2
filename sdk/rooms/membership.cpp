/*
 * Maps memberships to their wire texts and back through one shared table.
 */
#include "sdk/rooms/membership.hpp"

#include <array>
#include <utility>

namespace halvorsine::sdk::rooms {
namespace {

// A new membership needs a row here: without it `membership_name` falls back to "leave" and
// `parse_membership` doesn't know its text. Texts match exactly, so "Join" gives none.
constexpr std::array<std::pair<Membership, std::string_view>, 5> kNames{{
    {Membership::join, "join"},
    {Membership::invite, "invite"},
    {Membership::leave, "leave"},
    {Membership::knock, "knock"},
    {Membership::ban, "ban"},
}};

}  // namespace

std::string_view membership_name(Membership membership) {
  for (const auto& [value, name] : kNames) {
    if (value == membership)
      return name;
  }
  return "leave";
}

std::optional<Membership> parse_membership(std::string_view text) {
  for (const auto& [value, name] : kNames) {
    if (name == text)
      return value;
  }
  return std::nullopt;
}

}  // namespace halvorsine::sdk::rooms
