/*
 * Holds a map from room id to content for one type and emits the whole map after a relevant
 * change, not the difference. The loop waits on the cursor, collects the rooms to read again,
 * merges their documents into the map through `run_blocking` and emits. The store is held strongly
 * just for reading and weakly in between, so that waiting keeps no strong pointer to it.
 */
#include "core/room_admin/room_account_data_stream.hpp"

#include <map>
#include <nlohmann/json.hpp>

#include "core/records/room_account_data.hpp"
#include "core/room_admin/room_account_data.hpp"
#include "core/room_admin/room_admin_log.hpp"
#include "core/room_list/room_services.hpp"
#include "sdk/client/blocking_work.hpp"
#include "sdk/rooms/store_change_cursor.hpp"

namespace halvorsine::room_admin {
namespace {

using boost::asio::awaitable;
using Contents = std::map<std::string, records::SharedJson>;

// Reads the type in each room into `contents`: a room whose document is missing, unreadable or
// not JSON keeps what it had; a stored event without content reads as null.
void read_rooms(sdk::rooms::RoomStore& store, const std::vector<std::string>& room_ids,
                const std::string& type, Contents& contents) {
  for (const auto& room_id : room_ids) {
    auto stored = store.room_account_data(room_id, type);
    if (!stored || !*stored)
      continue;
    auto event = nlohmann::json::parse(**stored, nullptr, false);
    // Text that does not parse keeps the earlier entry, whereas parsed JSON such as `[]` goes on
    // and is stored as null.
    if (event.is_discarded())
      continue;
    const auto content = event.is_object() ? event.find("content") : event.end();
    contents[room_id] =
        content != event.end() ? records::SharedJson(std::move(*content)) : records::SharedJson();
  }
}

std::vector<records::RoomAccountDataEntry> entries_of(const Contents& contents) {
  std::vector<records::RoomAccountDataEntry> entries;
  entries.reserve(contents.size());
  for (const auto& [room_id, content] : contents)
    entries.push_back({room_id, content});
  return entries;
}

}  // namespace

awaitable<void> room_account_data_stream(std::weak_ptr<client::ClientState> weak, std::string type,
                                         rpc::Listener listener) {
  std::shared_ptr<sdk::rooms::RoomStore> store;
  // The client state is locked for this lookup alone and released before the first wait.
  if (auto state = weak.lock()) {
    if (auto held = room_list::client_room_store(*state))
      store = std::move(*held);
  }
  if (!store) {
    room_admin_log().info("room account data stream ends: the client has no open store");
    co_return;
  }
  // Subscribed before the first read, so that a write between the two is read again.
  sdk::rooms::StoreChangeCursor cursor(store->changes().subscribe());
  std::weak_ptr<sdk::rooms::RoomStore> weak_store = store;
  Contents contents;
  std::vector<std::string> room_ids;
  // Works on the current `store` and `room_ids`, so both must be set before a run and left alone
  // until it returns.
  auto read = [&] {
    read_rooms(*store, room_ids, type, contents);
    return true;
  };
  const auto read_all = [&] {
    room_ids.clear();
    for (const auto& info : store->rooms())
      room_ids.push_back(info.room_id);
  };
  read_all();
  co_await sdk::client::run_blocking(read);
  store.reset();
  emit_event(listener, entries_of(contents));

  for (;;) {
    auto next = co_await cursor.next();
    if (!next)
      co_return;
    store = weak_store.lock();
    if (!store)
      co_return;
    // After missed changes the touched rooms are unknown, so the ids of all stored rooms are
    // taken; otherwise just those whose change lists this type.
    if (next->missed) {
      read_all();
    } else {
      room_ids.clear();
      for (const auto& [room_id, types] : next->change->room_account_data)
        if (types.contains(type))
          room_ids.push_back(room_id);
    }
    // A write that did not touch this type emits nothing; the store is let go before the next
    // wait.
    if (room_ids.empty()) {
      store.reset();
      continue;
    }
    co_await sdk::client::run_blocking(read);
    store.reset();
    emit_event(listener, entries_of(contents));
  }
}

}  // namespace halvorsine::room_admin
