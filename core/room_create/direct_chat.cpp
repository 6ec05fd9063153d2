/*
 * Finds the direct chat with a user by trying local knowledge before the server, and creates one
 * only when both give nothing. Rooms in the store come first, joined ones ahead of invitations;
 * then the account's `m.direct` is fetched and its unsynced rooms are checked one by one. A newly
 * created room is appended to `m.direct` before its id is answered, and that record is what lets a
 * following call find it while sync has yet to deliver the room.
 */
#include "core/room_create/direct_chat.hpp"

#include <nlohmann/json.hpp>

#include "core/client/identifiers.hpp"
#include "core/room_create/create_room_request.hpp"
#include "core/rooms/rooms_log.hpp"
#include "core/rpc/error_conversion.hpp"
#include "sdk/api/account_data.hpp"
#include "sdk/room_actions/create_room_request.hpp"
#include "sdk/room_actions/room_data_requests.hpp"
#include "sdk/room_actions/room_reads.hpp"
#include "sdk/rooms/room_store.hpp"

namespace halvorsine::room_create {
namespace {

using boost::asio::awaitable;
using nlohmann::json;
using sdk::rooms::Membership;
using sdk::rooms::RoomInfo;

// A room marked as direct for both Anna and Ben matches neither of them, so a chat among several
// people is not taken for a private one.
bool only_target(const RoomInfo& info, const std::string& user) {
  return info.direct_targets.size() == 1 && info.direct_targets.front() == user;
}

// Whether the user's own invite to the room is a direct one sent by `user`.
awaitable<bool> direct_invite_from(const sdk::client::Client& client, const RoomInfo& info,
                                   const std::string& own, const std::string& user) {
  auto parsed = client::parse_room_id(info.room_id);
  if (!parsed)
    co_return false;
  const sdk::client::Room room(std::move(*parsed));
  // The own user id is the state key, so this is the user's own member event, and for an
  // invitation its sender is the inviter. A failed read and a missing event both count as no.
  auto event = co_await sdk::room_actions::stored_state_event(client, room, "m.room.member", own);
  if (!event || !*event)
    co_return false;
  const json& member = **event;
  const auto content = member.find("content");
  if (content == member.end() || !content->is_object())
    co_return false;
  const auto sender = member.find("sender");
  const auto is_direct = content->find("is_direct");
  // The JSON values are compared directly, without type checks: a sender that is no string or a
  // flag that is no boolean simply compares unequal.
  co_return sender != member.end() && *sender == user && is_direct != content->end() &&
      *is_direct == true;
}

// Adds the room to the user's list in the account's `m.direct`, keeping everything else.
awaitable<Expected<Unit, sdk::Error>> record_direct_chat(const sdk::client::Client& client,
                                                         const sdk::ids::UserId& own,
                                                         const std::string& user,
                                                         const std::string& room_id) {
  // Account data is replaced as a whole, so the present content has to be read first. When that
  // read fails nothing is written; otherwise the lists of all other users would be lost.
  auto current = co_await sdk::api::fetch_account_data(client.api(), own, "m.direct");
  if (!current)
    co_return unexpected(std::move(current.error()));
  json content = *current && (*current)->is_object() ? std::move(**current) : json::object();
  // Indexing creates a null entry for a user not listed yet, which the next check turns into an
  // array. An existing list ["!a"] becomes ["!a", "!b"], newest last.
  json& rooms = content[user];
  if (!rooms.is_array())
    rooms = json::array();
  rooms.push_back(room_id);
  co_return co_await sdk::api::set_account_data(client.api(), own, "m.direct", std::move(content));
}

// Whether `room_id` is listed under a user other than `user` too (a chat with several people).
bool shared_with_others(const json& direct, const std::string& user, const std::string& room_id) {
  for (const auto& [other, rooms] : direct.items()) {
    if (other == user || !rooms.is_array())
      continue;
    for (const auto& listed : rooms)
      if (listed == room_id)
        return true;
  }
  return false;
}

// A direct chat with the user that the account's `m.direct` on the server names but that sync
// has not brought to the store yet (one started moments ago), with the own membership joined or
// invited. Without it a second start right after the first would make a second chat.
awaitable<std::optional<std::string>> recorded_unsynced_chat(const sdk::client::Client& client,
                                                             const sdk::ids::UserId& own,
                                                             const std::string& user) {
  auto content = co_await sdk::api::fetch_account_data(client.api(), own, "m.direct");
  // A failed fetch, absent data and content that is no object all give the same answer: no
  // recorded chat.
  if (!content || !*content || !(*content)->is_object())
    co_return std::nullopt;
  const json& direct = **content;
  const auto listed = direct.find(user);
  if (listed == direct.end() || !listed->is_array())
    co_return std::nullopt;
  // Walks backwards because `record_direct_chat` appends: with ["!a", "!b"] the later "!b" is
  // tried first.
  for (auto entry = listed->rbegin(); entry != listed->rend(); ++entry) {
    if (!entry->is_string())
      continue;
    const auto room_id = entry->get<std::string>();
    auto parsed = client::parse_room_id(room_id);
    // A room the client already holds is skipped, as the store search in `existing_direct_chat`
    // ran before this and did not pick it.
    if (!parsed || client.room(*parsed) || shared_with_others(direct, user, room_id))
      continue;
    // The list may still name rooms the user has left, so the server is asked for the own
    // membership. A failed request drops this entry only, and the search goes on.
    auto member = co_await sdk::room_actions::fetch_state_request(client.api(), *parsed,
                                                                  "m.room.member", own.as_string());
    if (!member || !*member)
      continue;
    const auto membership = (*member)->find("membership");
    if (membership != (*member)->end() && (*membership == "join" || *membership == "invite"))
      co_return room_id;
  }
  co_return std::nullopt;
}

// The flag `is_direct` marks the invitation, which is what `direct_invite_from` looks for on the
// invited side. Encryption is part of the initial state, so it is in force before the first
// message can be sent.
sdk::room_actions::CreateRoomRequest direct_chat_request(const sdk::ids::UserId& user) {
  sdk::room_actions::CreateRoomRequest request;
  request.preset = "trusted_private_chat";
  request.invite.push_back(user);
  request.is_direct = true;
  request.initial_state.push_back(
      {"m.room.encryption", "", std::make_shared<const json>(megolm_encryption_content())});
  return request;
}

}  // namespace

awaitable<std::optional<std::string>> existing_direct_chat(const sdk::client::Client& client,
                                                           const sdk::ids::UserId& user) {
  const auto store = client.room_store();
  if (!store)
    co_return std::nullopt;
  const auto rooms = store->rooms();
  const std::string& target = user.as_string();
  // Joined rooms get a pass of their own, so that one wins wherever it stands: with an invitation
  // listed first and a joined room second, the joined room is answered.
  for (const auto& info : rooms) {
    if (info.membership == Membership::join && only_target(info, target))
      co_return info.room_id;
  }
  const auto own = client.user_id();
  for (const auto& info : rooms) {
    if (info.membership != Membership::invite)
      continue;
    // The mark in `m.direct` is tested first because it needs neither the own user id nor a read
    // of the member event.
    if (only_target(info, target))
      co_return info.room_id;
    if (!own)
      continue;
    const bool from_target = co_await direct_invite_from(client, info, own->as_string(), target);
    if (from_target)
      co_return info.room_id;
  }
  if (!own)
    co_return std::nullopt;
  co_return co_await recorded_unsynced_chat(client, *own, target);
}

// g++ 12 takes the coroutine frame's own operator delete for a mismatch with the frame
// allocator it inlined (a known false positive of -Wmismatched-new-delete with coroutines).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
awaitable<Expected<std::string, rpc::CoreError>> start_dm(
    std::shared_ptr<sdk::client::Client> client, std::string user_id) {
  auto user = client::parse_user_id(user_id);
  if (!user)
    co_return unexpected(std::move(user.error()));
  // The room found may be one the user is only invited to; it is answered as it is, and nothing
  // here joins it.
  if (auto existing = co_await existing_direct_chat(*client, *user))
    co_return std::move(*existing);
  auto created = co_await sdk::room_actions::create_room_request(client->api(),
                                                                 direct_chat_request(*user));
  if (!created)
    co_return unexpected(rpc::core_error_from_http(created.error()));
  const std::string room_id = created->as_string();
  // Recording has to follow creation, since only then is the id known, and it is awaited so that a
  // call started after this one returns can find the entry. Without an own user id the step is
  // skipped.
  if (const auto own = client->user_id()) {
    auto recorded = co_await record_direct_chat(*client, *own, user->as_string(), room_id);
    if (!recorded)
      rooms::rooms_log().warn("the new direct chat {} is not in m.direct: {}", room_id,
                              recorded.error().message());
  }
  co_return room_id;
}
#pragma GCC diagnostic pop

}  // namespace halvorsine::room_create
