/*
 * Classifies a room member event by comparing its membership with the previous one and the sender
 * with the member concerned. Both public functions start from pair_of, so they agree on the
 * defaults: a missing previous membership counts as "leave", and a missing current one is empty
 * and matches no rule.
 */
#include "sdk/timeline/membership_change.hpp"

#include <nlohmann/json.hpp>

#include "sdk/timeline/json_fields.hpp"

namespace halvorsine::sdk::timeline {
namespace {

struct MembershipPair {
  std::string now;
  std::string before;  // "leave" when there was none
  bool by_self = false;
};

MembershipPair pair_of(const nlohmann::json& event) {
  MembershipPair pair;
  pair.now = string_at(event, "/content/membership").value_or("");
  pair.before = string_at(event, "/unsigned/prev_content/membership").value_or("leave");
  pair.by_self = string_member(event, "sender") == string_member(event, "state_key");
  return pair;
}

}  // namespace

std::optional<std::string> membership_change_of(const nlohmann::json& event) {
  const auto [now, before, by_self] = pair_of(event);
  if (now == "join") {
    // A changed name or avatar also ends here as "None"; is_profile_change is what tells such an
    // event apart.
    if (before == "join")
      return "None";
    if (before == "invite")
      return "InvitationAccepted";
    return "Joined";
  }
  if (now == "leave") {
    if (before == "invite")
      return by_self ? "InvitationRejected" : "InvitationRevoked";
    if (before == "ban")
      return "Unbanned";
    if (before == "knock")
      return by_self ? "KnockRetracted" : "KnockDenied";
    if (before == "join")
      return by_self ? "Left" : "Kicked";
    return "None";
  }
  // A joined member banned by someone else gives "KickedAndBanned"; a ban over "invite" or "leave"
  // gives "Banned".
  if (now == "ban")
    return before == "join" && !by_self ? "KickedAndBanned" : "Banned";
  if (now == "invite")
    return before == "knock" ? "KnockAccepted" : "Invited";
  if (now == "knock")
    return "Knocked";
  return std::nullopt;
}

bool is_profile_change(const nlohmann::json& event) {
  const auto [now, before, by_self] = pair_of(event);
  if (now != "join" || before != "join")
    return false;
  const auto* content = member_of(event, "content");
  const auto* previous = value_at(event, "/unsigned/prev_content");
  if (!content || !previous)
    return false;
  // A key that appears or disappears counts as a change, and so does a null replaced by a string.
  const auto differs = [&](std::string_view key) {
    const auto* a = member_of(*content, key);
    const auto* b = member_of(*previous, key);
    return (a == nullptr) != (b == nullptr) || (a && b && *a != *b);
  };
  return differs("displayname") || differs("avatar_url");
}

}  // namespace halvorsine::sdk::timeline
