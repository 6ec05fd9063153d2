/*
 * Lists a room's members in one state and carries out unban, invite, kick and knock requests. The
 * moderation calls share one path: member_target resolves the room and the user, a request goes to
 * the server, and done_or_error turns the outcome into the result. Listing and knocking also use
 * the room store when the client has one: listing takes profile data from it, and knocking writes
 * the new membership to it. Both await that store work through run_blocking.
 */
#include "core/room_admin/membership_lists.hpp"

#include <nlohmann/json.hpp>

#include "core/client/find_room.hpp"
#include "core/client/identifiers.hpp"
#include "core/rooms/collection_steps.hpp"
#include "core/rpc/error_conversion.hpp"
#include "sdk/client/blocking_work.hpp"
#include "sdk/ids/room_alias.hpp"
#include "sdk/ids/server_name.hpp"
#include "sdk/room_actions/membership_requests.hpp"
#include "sdk/room_actions/room_admin_requests.hpp"
#include "sdk/rooms/room_store.hpp"
#include "sdk/rooms/room_store_writer.hpp"

namespace halvorsine::room_admin {
namespace {

using boost::asio::awaitable;

// Fills in what the store knows of each member's profile.
void add_stored_profiles(std::vector<records::MemberEntry>& entries,
                         const std::vector<sdk::rooms::RoomMember>& stored) {
  // Searches the stored members anew for each entry, so the cost grows with the product of both
  // lists. An entry without a stored match keeps what the server's event gave.
  for (auto& entry : entries) {
    for (const auto& member : stored) {
      if (member.user_id != entry.user_id)
        continue;
      // Only a value that is present overwrites. A stored "Ann" replaces "Annie" from the event,
      // while an absent stored name leaves "Annie" in place.
      if (member.display_name)
        entry.display_name = member.display_name;
      if (member.avatar_url)
        entry.avatar_url = member.avatar_url;
      break;
    }
  }
}

// Records the room as knocked at once, so that lookups find it before sync reports it; a room
// already recorded so is left alone.
Expected<Unit, sdk::Error> record_knock(sdk::rooms::RoomStore& store, const std::string& room_id) {
  const auto known = store.room(room_id);
  // A room known under another membership, such as one left earlier, does not stop here and is set
  // to knock below.
  if (known && known->membership == sdk::rooms::Membership::knock)
    return Unit{};
  auto written = store.write([&](sdk::rooms::RoomStoreWriter& writer) {
    return writer.set_membership(room_id, sdk::rooms::Membership::knock);
  });
  if (!written)
    return unexpected(std::move(written.error()));
  return Unit{};
}

}  // namespace

Expected<MemberTarget, rpc::CoreError> member_target(const sdk::client::Client& client,
                                                     const std::string& room_id,
                                                     const std::string& user_id) {
  auto room = client::find_room(client, room_id);
  if (!room)
    return unexpected(std::move(room.error()));
  auto user = client::parse_user_id(user_id);
  if (!user)
    return unexpected(std::move(user.error()));
  // Both ids are held by value, so the target stays usable across a co_await without keeping the
  // looked-up room.
  return MemberTarget{(*room)->room_id(), std::move(*user)};
}

std::string_view membership_of_filter(std::string_view filter) {
  // The result is either the argument's own view or a literal, so it must not outlive the text
  // passed in. "Ban" and "join" both give "leave".
  if (filter == "ban" || filter == "knock" || filter == "invite")
    return filter;
  return "leave";
}

awaitable<Expected<std::vector<records::MemberEntry>, rpc::CoreError>> members_in_state(
    std::shared_ptr<sdk::client::Client> client, std::string room_id, std::string filter) {
  // An unknown filter is no error: "banned" asks the server for the members who left.
  const std::string membership(membership_of_filter(filter));
  auto room = client::find_room(*client, room_id);
  if (!room)
    co_return unexpected(std::move(room.error()));
  auto events = co_await sdk::room_actions::members_in_state_request(
      client->api(), (*room)->room_id(), membership);
  if (!events)
    co_return unexpected(rpc::core_error_from_sdk(events.error()));
  auto entries = rooms::member_entries(*events);
  // Without a store the entries go out with only what the server's events gave.
  if (auto store = client->room_store()) {
    const std::string id = (*room)->room_id().as_string();
    auto read = [&] { return store->members(id); };
    // A failed read is not reported and leaves the entries as they are, since the server's list is
    // already a full answer. The lambda borrows the store and the id, which both live in this
    // frame until the await ends.
    if (auto stored = co_await sdk::client::run_blocking(read))
      add_stored_profiles(entries, *stored);
  }
  co_return entries;
}

awaitable<rooms::CoreResult> unban(std::shared_ptr<sdk::client::Client> client, std::string room_id,
                                   std::string user_id, std::optional<std::string> reason) {
  // Both ids are resolved before the request, so a bad one comes back as an error without a
  // network call.
  auto target = member_target(*client, room_id, user_id);
  if (!target)
    co_return unexpected(std::move(target.error()));
  auto done = co_await sdk::room_actions::unban_user_request(
      client->api(), target->room_id, std::move(target->user_id), std::move(reason));
  co_return rooms::done_or_error(done);
}

awaitable<rooms::CoreResult> accept_knock(std::shared_ptr<sdk::client::Client> client,
                                          std::string room_id, std::string user_id) {
  auto target = member_target(*client, room_id, user_id);
  if (!target)
    co_return unexpected(std::move(target.error()));
  auto done = co_await sdk::room_actions::invite_user_request(client->api(), target->room_id,
                                                              std::move(target->user_id));
  co_return rooms::done_or_error(done);
}

awaitable<rooms::CoreResult> reject_knock(std::shared_ptr<sdk::client::Client> client,
                                          std::string room_id, std::string user_id,
                                          std::optional<std::string> reason) {
  auto target = member_target(*client, room_id, user_id);
  if (!target)
    co_return unexpected(std::move(target.error()));
  // The removal request also needs its kind; with kick the user is not banned and may knock again
  // where the room's rules allow it.
  auto done = co_await sdk::room_actions::remove_user_request(
      client->api(), sdk::room_actions::Removal::kick, target->room_id, std::move(target->user_id),
      std::move(reason));
  co_return rooms::done_or_error(done);
}

awaitable<Expected<std::string, rpc::CoreError>> knock(std::shared_ptr<sdk::client::Client> client,
                                                       std::string target,
                                                       std::optional<std::string> reason,
                                                       std::vector<std::string> via) {
  // The first character picks the parser: '!' for a room id, '#' for an alias. Any other start,
  // the empty string included, is invalid. The parsed value is only a check; the request gets the
  // text as given.
  const bool valid = target.starts_with('!')   ? client::parse_room_id(target).has_value()
                     : target.starts_with('#') ? sdk::ids::parse_room_alias(target).has_value()
                                               : false;
  if (!valid)
    co_return unexpected(rpc::CoreError::invalid_id("not a room id or alias: " + target));
  std::vector<sdk::ids::ServerName> servers;
  // One good and one bad name send one server, and a list of only bad names sends none, with no
  // error in either case.
  for (const auto& text : via)
    if (auto server = sdk::ids::parse_server_name(text))
      servers.push_back(std::move(*server));
  // The answer is the room's id, which the store needs as its key when the target was an alias.
  auto room_id =
      co_await sdk::room_actions::knock_request(client->api(), target, std::move(reason), servers);
  if (!room_id)
    co_return unexpected(rpc::core_error_from_sdk(room_id.error()));
  if (auto store = client->room_store()) {
    auto record = [&] { return record_knock(*store, *room_id); };
    auto recorded = co_await sdk::client::run_blocking(record);
    // The knock has already been accepted by the server here, so this error concerns only the
    // local record.
    if (!recorded)
      co_return unexpected(rpc::core_error_from_sdk(recorded.error()));
  }
  co_return std::move(*room_id);
}

}  // namespace halvorsine::room_admin
