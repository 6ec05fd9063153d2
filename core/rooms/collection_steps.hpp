#pragma once

// Element-wise steps that turn lists of Matrix values into lists of the core's records, or pick
// one element out of a list. Each keeps the order of its input, skips an element that does not
// fit, and never fails as a whole.

#include <cstddef>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/records/identity_change.hpp"
#include "core/records/member.hpp"
#include "core/records/search_hit.hpp"
#include "core/records/third_party_id.hpp"

namespace halvorsine::rooms {

// The first `m.space.parent` state event whose `content.canonical` is the JSON value true (the
// text "true" does not count); none when no event says so.
std::optional<nlohmann::json> first_canonical_parent(const std::vector<nlohmann::json>& events);

// `m.room.member` state events as entries: the state key as the user, the display name, avatar
// and reason of the content (each null when absent). Events without a state key are skipped.
std::vector<records::MemberEntry> member_entries(const std::vector<nlohmann::json>& events);

// Events found by a message search (their JSON texts) as hits. An event stays only when it
// parses and has the strings `room_id`, `event_id`, `sender`, `content.body` and an unsigned
// integer `origin_server_ts`.
std::vector<records::SearchHit> search_hits(const std::vector<std::string>& event_texts);

// (user id, position of the identity state: 0 verified, 1 pinned, 2 pin violation,
// 3 verification violation) pairs as changes; an unknown position is skipped.
std::vector<records::IdentityChange> identity_changes(
    const std::vector<std::pair<std::string, std::size_t>>& states);

// The account's e-mail addresses and phone numbers (the entries of the server's `threepids`
// list) as records: the medium and address as given, the validation time in milliseconds. An
// entry without a string medium and address or an unsigned `validated_at` is skipped.
std::vector<records::ThirdPartyId> third_party_ids(const nlohmann::json& threepids);

// The tweak actions (objects with `set_tweak`) of a push rule's action list; every other action
// is dropped. Anything but an array gives the empty array.
nlohmann::json tweak_actions(const nlohmann::json& actions);

// The text form of each identifier (room ids, user ids, aliases, server names).
template <class Id>
std::vector<std::string> ids_to_texts(const std::vector<Id>& ids) {
  std::vector<std::string> texts;
  texts.reserve(ids.size());
  for (const auto& id : ids)
    texts.push_back(id.as_string());
  return texts;
}

}  // namespace halvorsine::rooms
