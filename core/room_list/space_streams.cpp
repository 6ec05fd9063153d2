/*
 * Lists the joined spaces of a room store and streams that list to one listener, sending it again
 * when it changes. spaces_stream subscribes to the store's changes, sends a first list built by
 * joined_spaces, then waits on a change cursor. A change first passes the filter `relevant`, then
 * the list is read again on the blocking pool and compared with the last one sent. While it waits,
 * the stream holds the store only weakly.
 */
#include "core/room_list/space_streams.hpp"

#include <boost/asio/use_awaitable.hpp>
#include <set>

#include "core/records/list_diff.hpp"
#include "core/room_list/room_list_log.hpp"
#include "core/room_list/room_services.hpp"
#include "sdk/client/blocking_work.hpp"
#include "sdk/room_list/display_name.hpp"
#include "sdk/rooms/store_change_cursor.hpp"
#include "sdk/spaces/space_service.hpp"

namespace halvorsine::room_list {
namespace {

using boost::asio::awaitable;
using Diff = records::ListDiff<records::SpaceSummary>;

// A room the store does not list counts as a possible space, since its type cannot be checked. A
// needless yes costs one extra read, and same_spaces then keeps the unchanged list from the
// listener.
bool names_space_or_unknown(sdk::rooms::RoomStore& store, const std::string& room_id) {
  const auto info = store.room(room_id);
  return !info || info->room_type == "m.space";
}

// Whether a write may have changed the space lists: it names a space, or a room the store
// does not list.
bool relevant(sdk::rooms::RoomStore& store, const sdk::rooms::StoreChanges& change) {
  for (const auto* rooms : {&change.rooms, &change.state})
    for (const auto& room_id : *rooms)
      if (names_space_or_unknown(store, room_id))
        return true;
  for (const auto& [room_id, appended] : change.timelines)
    if (names_space_or_unknown(store, room_id))
      return true;
  return false;
}

// Order matters: the same spaces in another order count as a change. The comparison covers the six
// fields joined_spaces fills, so a field added there must be added here too, or a change to it
// alone would not be sent.
bool same_spaces(const std::vector<records::SpaceSummary>& a,
                 const std::vector<records::SpaceSummary>& b) {
  if (a.size() != b.size())
    return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i].id != b[i].id || a[i].name != b[i].name || a[i].avatar_url != b[i].avatar_url ||
        a[i].children_count != b[i].children_count || a[i].member_count != b[i].member_count ||
        a[i].topic != b[i].topic)
      return false;
  }
  return true;
}

}  // namespace

records::SpaceLink space_link_record(const sdk::spaces::SpaceChildLink& link) {
  return {link.room_id, link.order, link.suggested, link.timestamp, link.via};
}

std::vector<records::SpaceSummary> joined_spaces(sdk::rooms::RoomStore& store,
                                                 bool top_level_only) {
  struct Space {
    sdk::rooms::RoomInfo info;
    std::vector<std::string> child_ids;
  };
  std::vector<Space> spaces;
  std::set<std::string> space_ids;
  for (auto& info : store.rooms()) {
    if (info.membership != sdk::rooms::Membership::join || info.room_type != "m.space")
      continue;
    Space space{std::move(info), {}};
    // A space whose links cannot be read stays in the list, with zero children.
    if (auto links = sdk::spaces::stored_child_links(store, space.info)) {
      for (const auto& link : *links)
        space.child_ids.push_back(link.room_id);
    }
    // The id has to be taken before the next line moves the space away.
    space_ids.insert(space.info.room_id);
    spaces.push_back(std::move(space));
  }
  // This needs a second pass, because a child may come before its parent in the store's order. If
  // joined space A lists joined space B and an ordinary room, only B becomes nested.
  std::set<std::string> nested;
  for (const auto& space : spaces)
    for (const auto& child : space.child_ids)
      if (space_ids.contains(child))
        nested.insert(child);

  std::vector<records::SpaceSummary> summaries;
  for (const auto& space : spaces) {
    if (top_level_only && nested.contains(space.info.room_id))
      continue;
    // The display name needs no own user id here: a space is named by its name or alias.
    const auto name = sdk::room_list::room_display_name(space.info, "");
    summaries.push_back({space.info.room_id, name.value_or(space.info.room_id),
                         space.info.avatar_url, space.child_ids.size(),
                         space.info.joined_member_count.value_or(0), space.info.topic});
  }
  return summaries;
}

awaitable<void> spaces_stream(std::weak_ptr<client::ClientState> weak_state, rpc::Listener listener,
                              bool top_level_only) {
  std::shared_ptr<sdk::rooms::RoomStore> store;
  if (auto state = weak_state.lock()) {
    if (auto held = client_room_store(*state))
      store = std::move(*held);
  }
  if (!store) {
    room_list_log().info("space list stream ends: the client has no open store");
    co_return;
  }
  // Subscribed before the first read, so that no write between the two goes unseen.
  auto changes = store->changes().subscribe();
  // `read` captures the variable `store` by reference, so `store` must hold the store during each
  // read. It is reset afterwards, so that a waiting stream does not keep the store alive.
  std::weak_ptr<sdk::rooms::RoomStore> weak_store = store;
  auto read = [&store, top_level_only] { return joined_spaces(*store, top_level_only); };
  auto sent = co_await sdk::client::run_blocking(read);
  store.reset();
  const auto send = [&](const std::vector<records::SpaceSummary>& spaces) {
    emit_event(listener, std::vector<Diff>{{typename Diff::Reset{spaces}}});
  };
  send(sent);

  sdk::rooms::StoreChangeCursor cursor(std::move(changes));
  for (;;) {
    auto followed = co_await cursor.next();
    if (!followed)
      co_return;  // the store was closed
    store = weak_store.lock();
    if (!store)
      co_return;
    // With `missed` set, `change` is not looked at and the list is read again whatever was
    // written.
    if (!followed->missed && !relevant(*store, *followed->change)) {
      store.reset();
      continue;
    }
    auto spaces = co_await sdk::client::run_blocking(read);
    store.reset();
    // A relevant write may leave the list as it was, for instance a new message in a space's
    // timeline; nothing is sent then.
    if (same_spaces(spaces, sent))
      continue;
    sent = std::move(spaces);
    send(sent);
  }
}

}  // namespace halvorsine::room_list
