/*
 * Turns the changes of a client's room list into diffs of room summaries and emits them to one
 * listener. The task gathers its services and a view in a RunningList, installs a filter, then
 * joins three loops over that list: one forwards batches, one takes new filters, one follows the
 * joined spaces. A batch goes through rooms_of, room_list_extras_batch and room_batch_to_diffs
 * before it is emitted. The loops share the stored filter without a lock, which holds only while
 * they run on one strand.
 */
#include "core/room_list/room_list_stream.hpp"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <utility>
#include <variant>

#include "core/client/startup_trace.hpp"
#include "core/client/sync_service.hpp"
#include "core/records/list_diff.hpp"
#include "core/records/room_summary.hpp"
#include "core/room_list/room_list_extras.hpp"
#include "core/room_list/room_list_log.hpp"
#include "core/room_list/room_services.hpp"
#include "core/room_list/room_summary.hpp"
#include "core/room_list/space_room_filter.hpp"

namespace halvorsine::room_list {
namespace {

using boost::asio::awaitable;
using Item = sdk::room_list::RoomListItem;
using Batch = sdk::VectorDiffBatch<Item>;
using Diff = records::ListDiff<records::RoomSummary>;

// The rooms a batch carries, in batch order.
std::vector<Item> rooms_of(const Batch& batch) {
  std::vector<Item> rooms;
  for (const auto& change : batch) {
    // The members of each change type pick the branch at compile time: Append and Reset carry
    // values, Insert and Set carry one value, and Clear or Remove carry neither and add nothing. A
    // room named by two changes appears twice.
    std::visit(
        [&](const auto& d) {
          if constexpr (requires { d.values; })
            rooms.insert(rooms.end(), d.values.begin(), d.values.end());
          else if constexpr (requires { d.value; })
            rooms.push_back(d.value);
        },
        change);
  }
  return rooms;
}

// Gives one output diff for each change, in the same order, because an index in a later diff
// counts on the earlier ones being applied. Remove at 2 followed by Insert at 0 stays two diffs
// with 2 and 0.
std::vector<Diff> room_batch_to_diffs(const Batch& batch,
                                      const std::map<std::string, RoomListExtras>& extras) {
  const auto summary = [&](const Item& room) {
    // A room without extras gets a null pointer, and its summary then rests on the room's own
    // values.
    const auto found = extras.find(room.room_id());
    return room_summary(room, found == extras.end() ? nullptr : &found->second);
  };
  const auto summaries = [&](const std::vector<Item>& rooms) {
    std::vector<records::RoomSummary> values;
    values.reserve(rooms.size());
    for (const auto& room : rooms)
      values.push_back(summary(room));
    return values;
  };
  std::vector<Diff> diffs;
  diffs.reserve(batch.size());
  for (const auto& change : batch) {
    std::visit(
        [&](const auto& d) {
          using D = std::decay_t<decltype(d)>;
          // The closing else names no type but reads d.values, so a new kind of change without
          // that member stops the build here instead of being dropped.
          if constexpr (std::is_same_v<D, sdk::diff::Append<Item>>)
            diffs.push_back({typename Diff::Append{summaries(d.values)}});
          else if constexpr (std::is_same_v<D, sdk::diff::Clear>)
            diffs.push_back({typename Diff::Clear{}});
          else if constexpr (std::is_same_v<D, sdk::diff::PushFront<Item>>)
            diffs.push_back({typename Diff::PushFront{summary(d.value)}});
          else if constexpr (std::is_same_v<D, sdk::diff::PushBack<Item>>)
            diffs.push_back({typename Diff::PushBack{summary(d.value)}});
          else if constexpr (std::is_same_v<D, sdk::diff::PopFront>)
            diffs.push_back({typename Diff::PopFront{}});
          else if constexpr (std::is_same_v<D, sdk::diff::PopBack>)
            diffs.push_back({typename Diff::PopBack{}});
          else if constexpr (std::is_same_v<D, sdk::diff::Insert<Item>>)
            diffs.push_back({typename Diff::Insert{d.index, summary(d.value)}});
          else if constexpr (std::is_same_v<D, sdk::diff::Set<Item>>)
            diffs.push_back({typename Diff::Set{d.index, summary(d.value)}});
          else if constexpr (std::is_same_v<D, sdk::diff::Remove>)
            diffs.push_back({typename Diff::Remove{d.index}});
          else if constexpr (std::is_same_v<D, sdk::diff::Truncate>)
            diffs.push_back({typename Diff::Truncate{d.length}});
          else
            diffs.push_back({typename Diff::Reset{summaries(d.values)}});
        },
        change);
  }
  return diffs;
}

// What the running list works with once it has started.
struct RunningList {
  std::shared_ptr<client::ClientState> state;
  std::shared_ptr<sdk::room_list::RoomListService> rooms;
  std::shared_ptr<sdk::spaces::SpaceService> spaces;
  std::shared_ptr<sdk::room_list::DynamicRoomList> view;
  // Kept after it is installed, so that a change of the spaces can rebuild it without a new
  // request from the listener.
  records::RoomFilter filter;
};

// The space's children are looked up while the filter is built, so this has to run again when
// either the stored filter or the spaces change.
void install(RunningList& list) {
  list.view->set_filter(room_list_filter_for(list.filter, list.spaces.get()));
}

// The summaries need the extras, so the batch waits for them. The arguments are references used
// after the suspension; the caller keeps them alive until this completes.
awaitable<void> send_batch(const RunningList& list, const Batch& batch,
                           const rpc::Listener& listener) {
  auto extras = co_await room_list_extras_batch(list.rooms->store(), rooms_of(batch),
                                                list.rooms->own_user_id());
  emit_event(listener, room_batch_to_diffs(batch, extras));
}

// The sync is checked first, so without one neither service is asked for. The first error met is
// passed on and ends the start.
awaitable<Expected<RunningList, rpc::CoreError>> start(std::shared_ptr<client::ClientState> state,
                                                       std::size_t page_size) {
  if (auto sync = client::running_sync_service(*state); !sync)
    co_return unexpected(std::move(sync.error()));
  auto rooms = co_await room_list_service(state);
  if (!rooms)
    co_return unexpected(std::move(rooms.error()));
  auto spaces = co_await space_service(state);
  if (!spaces)
    co_return unexpected(std::move(spaces.error()));
  // The view is filled in on the next line because rooms has just been moved from and the service
  // is now reached through the list.
  RunningList list{state, std::move(*rooms), std::move(*spaces), nullptr, {}};
  list.view = list.rooms->entries(page_size);
  co_return list;
}

// The three sources are read by three loops of one task, so that each takes its own items and
// none is lost when two are ready at once; they run on the task's strand, one step at a time.
awaitable<void> forward_room_changes(RunningList& list, const rpc::Listener& listener) {
  auto changes = list.view->subscribe();
  bool first = true;
  for (;;) {
    // With as_tuple a failed read comes back as a value instead of an exception, so the end of the
    // changes is an ordinary return.
    auto [failure, batch] =
        co_await changes.next(boost::asio::as_tuple(boost::asio::use_awaitable));
    if (failure || !batch)
      co_return;
    // The next batch is read only after this one has been emitted, which keeps the diffs in order
    // for the listener.
    co_await send_batch(list, *batch, listener);
    if (std::exchange(first, false))
      client::startup_step("core room list first batch sent");
  }
}

// This loop has no return. An exception that leaves it makes the joined wait cancel the other two
// loops and passes on to the task's caller.
awaitable<void> take_filters(RunningList& list, rpc::RoomFilterReceiver& filters) {
  for (;;) {
    list.filter = co_await filters.receive();
    install(list);
  }
}

awaitable<void> follow_spaces(RunningList& list) {
  auto changes = list.spaces->subscribe();
  // Its first batch is the list as it is now, not a change.
  bool first = true;
  for (;;) {
    auto [failure, batch] =
        co_await changes.next(boost::asio::as_tuple(boost::asio::use_awaitable));
    if (failure || !batch)
      co_return;
    // A filter without a space does not depend on the child lists, so it is left in place and the
    // list is not reset for nothing.
    if (!first && list.filter.space_id)
      install(list);
    first = false;
  }
}

}  // namespace

awaitable<void> room_list_stream_task(std::shared_ptr<client::ClientState> state,
                                      std::size_t page_size, rpc::RoomFilterReceiver filters,
                                      rpc::Listener listener) {
  using namespace boost::asio::experimental::awaitable_operators;
  client::startup_step("core room list asked for");
  auto started = co_await start(std::move(state), page_size);
  if (!started) {
    room_list_log().error("room list stream failed: {}", started.error().display_text());
    co_return;
  }
  // The loops hold references to this list, to filters and to listener, all in this coroutine's
  // frame, so the task must not finish before they do.
  RunningList list = std::move(*started);
  // The filter goes in before subscribing, so the first batch is the reset to the rooms it
  // shows.
  install(list);
  // These calls only create the coroutines. Their bodies, and so their subscriptions, begin when
  // the joined wait below starts them.
  auto rooms = forward_room_changes(list, listener);
  auto filtering = take_filters(list, filters);
  auto spaces = follow_spaces(list);
  co_await (std::move(rooms) && std::move(filtering) && std::move(spaces));
}

}  // namespace halvorsine::room_list
