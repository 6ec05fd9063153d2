/*
 * Answers which unread messages of one room mention the user, from stored data alone.
 * unread_mentions resolves the room, the store and the own user id on the coroutine, then hands
 * the rest to mentions_from_store on the blocking pool. That function checks for a muted room,
 * runs the unread scan and turns each collected event into a record with a sender label. Only a
 * failed room lookup becomes an error; other missing data gives an empty list.
 */
#include "core/room_list/unread_mentions.hpp"

#include "core/client/find_room.hpp"
#include "core/client/identifiers.hpp"
#include "core/room_list/member_label.hpp"
#include "core/room_list/room_services.hpp"
#include "core/room_list/unread_scan.hpp"
#include "sdk/client/blocking_work.hpp"
#include "sdk/push/notification_mode.hpp"
#include "sdk/room_list/room_list_service.hpp"

namespace halvorsine::room_list {
namespace {

using Mentions = std::vector<records::UnreadMention>;

// Blocking: the whole answer from the store.
Mentions mentions_from_store(sdk::rooms::RoomStore& store, const sdk::rooms::RoomInfo& room,
                             const std::string& own_user_id, std::uint32_t limit) {
  auto rules = sdk::room_list::stored_push_rules(store);
  // If the rules cannot be read, the mute check is skipped, but load_unread_scan_input reads them
  // as well, and its failure also ends in an empty list.
  if (rules && sdk::push::room_notification_mode(*rules, room.room_id) ==
                   sdk::push::RoomNotificationMode::mute)
    return {};
  auto input = load_unread_scan_input(store, room, own_user_id);
  if (!input || limit == 0)
    return {};
  const auto scan = unread_scan(*input, limit);
  std::optional<std::vector<sdk::rooms::RoomMember>> members;
  Mentions mentions;
  for (const auto& collected : scan.mentions) {
    records::UnreadMention mention;
    mention.event_id = json_pointer_str(collected.event, "/event_id").value_or("");
    mention.sender = json_pointer_str(collected.event, "/sender").value_or("");
    mention.timestamp = collected.timestamp;
    if (client::parse_user_id(mention.sender)) {
      // Members are read at most once, and only when a mention has a sender that parses as a user
      // id. A failed read is kept as an empty list, so it is not tried again for the next mention;
      // those mentions go out without a sender name.
      if (!members) {
        auto read = store.members(room.room_id);
        members = read ? std::move(*read) : std::vector<sdk::rooms::RoomMember>{};
      }
      if (const auto* member = find_member(*members, mention.sender))
        mention.sender_name = member_display_label(*member, *members);
    }
    mentions.push_back(std::move(mention));
  }
  return mentions;
}

}  // namespace

boost::asio::awaitable<Expected<Mentions, rpc::CoreError>> unread_mentions(
    std::shared_ptr<client::ClientState> state, std::string room_id, std::uint32_t limit) {
  auto found = client::find_room(*state->client, room_id);
  if (!found)
    co_return unexpected(std::move(found.error()));
  auto store = client_room_store(*state);
  const auto user_id = client::own_user_id(*state);
  if (!store || !user_id)
    co_return Mentions{};
  const auto info = (*store)->room(room_id);
  if (!info)
    co_return Mentions{};
  // The lambda refers to locals of this coroutine, which stay alive because the work is awaited
  // before returning.
  auto read = [&] { return mentions_from_store(**store, *info, *user_id, limit); };
  co_return co_await sdk::client::run_blocking(read);
}

}  // namespace halvorsine::room_list
