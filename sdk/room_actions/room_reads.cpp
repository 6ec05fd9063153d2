/*
 * Gathers what room operations need to know, from the store where it can answer and from the
 * server where it may not. room_info_of is the base: its encryption state and membership decide
 * whether room_encryption_state and joined_and_invited_members send a request. stored_state_event
 * feeds room_power_levels, and member_from_event turns the server's member events into the same
 * type the store returns.
 */
#include "sdk/room_actions/room_reads.hpp"

#include <nlohmann/json.hpp>

#include "sdk/api/answer_fields.hpp"
#include "sdk/client/blocking_work.hpp"
#include "sdk/room_actions/room_action_errors.hpp"
#include "sdk/room_actions/room_data_requests.hpp"
#include "sdk/rooms/room_store.hpp"

namespace halvorsine::sdk::room_actions {
namespace {

using boost::asio::awaitable;
using nlohmann::json;

// Missing text and text that is not JSON both come out as none, so callers cannot tell them apart.
std::optional<json> parsed(const std::optional<std::string>& text) {
  if (!text)
    return std::nullopt;
  // With exceptions off, a syntax error gives a discarded value, which has to be tested before
  // use.
  auto value = json::parse(*text, nullptr, /*allow_exceptions=*/false);
  if (value.is_discarded())
    return std::nullopt;
  return value;
}

bool is_listed(rooms::Membership membership) {
  return membership == rooms::Membership::join || membership == rooms::Membership::invite;
}

}  // namespace

// Calls the store directly on the calling thread, so non-coroutines can use it too; the state and
// member reads below go through run_blocking.
Expected<rooms::RoomInfo, Error> room_info_of(const client::Client& client,
                                              const client::Room& room) {
  auto store = room_store_of(client);
  if (!store)
    return unexpected(std::move(store.error()));
  auto info = (*store)->room(room.room_id().as_string());
  if (!info)
    return unexpected(Error::local("the store no longer holds the room"));
  return std::move(*info);
}

awaitable<Expected<std::optional<json>, Error>> stored_state_event(const client::Client& client,
                                                                   const client::Room& room,
                                                                   std::string type,
                                                                   std::string state_key) {
  auto store = room_store_of(client);
  if (!store)
    co_return unexpected(std::move(store.error()));
  // The lambda shares ownership of the store and copies the room id. It borrows type and
  // state_key, which are coroutine parameters and stay alive in the frame while the call below is
  // awaited.
  auto read = [store = *store, room_id = room.room_id().as_string(), &type, &state_key] {
    return store->state_event(room_id, type, state_key);
  };
  auto text = co_await client::run_blocking(read);
  if (!text)
    co_return unexpected(std::move(text.error()));
  // A failed read has already returned as an error, so none here means an absent or unreadable
  // event.
  co_return parsed(*text);
}

// g++ 12 takes the coroutine frame's own operator delete for a mismatch with the frame
// allocator it inlined (a known false positive of -Wmismatched-new-delete with coroutines).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
awaitable<Expected<PowerLevels, Error>> room_power_levels(const client::Client& client,
                                                          const client::Room& room) {
  auto create = co_await stored_state_event(client, room, "m.room.create", "");
  if (!create)
    co_return unexpected(std::move(create.error()));
  auto levels = co_await stored_state_event(client, room, "m.room.power_levels", "");
  if (!levels)
    co_return unexpected(std::move(levels.error()));
  // Either event may be none at this point; power_levels_from_state then fills in the defaults, so
  // a missing event is no error.
  co_return power_levels_from_state(*create, *levels);
}

awaitable<Expected<rooms::EncryptionState, Error>> room_encryption_state(
    const client::Client& client, const client::Room& room) {
  auto info = room_info_of(client, room);
  if (!info)
    co_return unexpected(std::move(info.error()));
  // A state the store already knows, encrypted or not, is returned without a request.
  if (info->encryption != rooms::EncryptionState::unknown)
    co_return info->encryption;
  auto content =
      co_await fetch_state_request(client.api(), room.room_id(), "m.room.encryption", "");
  if (!content)
    co_return unexpected(std::move(content.error()));
  // Two layers are checked: whether the server has the event at all, then whether its content
  // names an algorithm. Content of {} therefore counts as not encrypted, the same as no event.
  const bool encrypted = *content && api::string_field(**content, "algorithm") != nullptr;
  co_return encrypted ? rooms::EncryptionState::encrypted : rooms::EncryptionState::not_encrypted;
}

awaitable<Expected<std::vector<rooms::RoomMember>, Error>> joined_and_invited_members(
    const client::Client& client, const client::Room& room) {
  auto info = room_info_of(client, room);
  if (!info)
    co_return unexpected(std::move(info.error()));
  std::vector<rooms::RoomMember> members;
  // Membership is taken from the store even though the list may come from the server, so a room
  // the store does not hold fails before any request.
  if (info->membership == rooms::Membership::join) {
    auto events = co_await fetch_members_request(client.api(), room.room_id());
    if (!events)
      co_return unexpected(std::move(events.error()));
    for (const auto& event : *events) {
      // Events that do not parse as a member are skipped and do not fail the whole list. The
      // membership test then drops others the server may include, such as banned users.
      auto member = member_from_event(event);
      if (member && is_listed(member->membership))
        members.push_back(std::move(*member));
    }
    co_return members;
  }
  auto store = room_store_of(client);
  if (!store)
    co_return unexpected(std::move(store.error()));
  auto read = [store = *store, room_id = room.room_id().as_string()] {
    return store->members(room_id);
  };
  auto stored = co_await client::run_blocking(read);
  if (!stored)
    co_return unexpected(std::move(stored.error()));
  // The stored list is filtered by the same rule, so both sources yield joined and invited members
  // alone.
  for (auto& member : *stored) {
    if (is_listed(member.membership))
      members.push_back(std::move(member));
  }
  co_return members;
}

#pragma GCC diagnostic pop

// The result is none unless user, content and a recognised membership are all present. For
// example, state key "@a:b.c" with content {"membership": "invite"} gives an invited member
// without name or avatar.
std::optional<rooms::RoomMember> member_from_event(const json& event) {
  const std::string* user_id = api::string_field(event, "state_key");
  const json* content = api::object_field(event, "content");
  if (!user_id || !content)
    return std::nullopt;
  const std::string* membership_text = api::string_field(*content, "membership");
  if (!membership_text)
    return std::nullopt;
  const auto membership = rooms::parse_membership(*membership_text);
  if (!membership)
    return std::nullopt;
  // Name and avatar start as none and are filled in when found; their absence does not reject the
  // member.
  rooms::RoomMember member{*user_id, *membership, std::nullopt, std::nullopt};
  if (const std::string* name = api::string_field(*content, "displayname"))
    member.display_name = *name;
  if (const std::string* avatar = api::string_field(*content, "avatar_url"))
    member.avatar_url = *avatar;
  return member;
}

}  // namespace halvorsine::sdk::room_actions
