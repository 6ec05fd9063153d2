/*
 * Keeps outgoing events per room, in memory and in the account store, and sends each room's events
 * one at a time in queue order. enqueue stores an entry and starts the room's task, run_room,
 * which hands entries to the sender and ends in finish_sent, a timed repeat or fail_entry. A sent
 * entry stays visible until forget_stored finds the server's copy in the event cache. mutex_
 * guards the rooms and the stopped flag; it is released before each await and before each store
 * transaction begins.
 */
#include "sdk/send_queue/send_queue.hpp"

#include <algorithm>
#include <atomic>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <deque>
#include <set>

#include "sdk/api/transaction_id.hpp"
#include "sdk/client/blocking_work.hpp"
#include "sdk/rooms/event_cache_table.hpp"
#include "sdk/rooms/room_store.hpp"
#include "sdk/send_queue/send_failure.hpp"
#include "sdk/send_queue/send_queue_log.hpp"
#include "sdk/send_queue/send_queue_table.hpp"
#include "sdk/store/account_store.hpp"

namespace halvorsine::sdk::send_queue {
namespace asio = boost::asio;

namespace {

// How often a waiting room looks whether it was woken or stopped.
constexpr std::chrono::milliseconds kWakeCheck{50};

// Wall-clock time, since the value is stored and shown as a date; the waits between attempts use
// steady_clock instead.
std::int64_t now_ms() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

Error closed_store() {
  return Error::local("the account store is closed");
}

}  // namespace

// in_flight is kept beside the echo because the state `sending` does not tell a waiting entry from
// one handed to the sender.
struct SendQueue::Entry {
  LocalEcho echo;
  bool in_flight = false;
};

struct SendQueue::Room {
  std::deque<Entry> entries;  // queue order; `echoes` mirrors it item by item
  std::shared_ptr<ObservableVector<LocalEcho>> echoes =
      std::make_shared<ObservableVector<LocalEcho>>();
  // Set when a task is posted for the room and cleared under the lock when it stops, so that a
  // room has one sending task at a time.
  bool running = false;

  // The index holds only while mutex_ is held; after an await, callers look the entry up again by
  // its transaction id.
  std::optional<std::size_t> find(std::string_view transaction_id) const {
    for (std::size_t i = 0; i < entries.size(); ++i) {
      if (entries[i].echo.transaction_id == transaction_id)
        return i;
    }
    return std::nullopt;
  }

  // The entry of `transaction_id` while it can still change or go: neither on its way to the
  // server nor sent.
  std::optional<std::size_t> find_unsent(std::string_view transaction_id) const {
    auto index = find(transaction_id);
    if (!index || entries[*index].in_flight || entries[*index].echo.state == SendState::sent)
      return std::nullopt;
    return index;
  }
};

// Shared with the background tasks, which hold the queue only weakly.
struct SendQueue::Watch {
  // A counter rather than a flag: each waiting room compares it with the value it read, so one
  // wake reaches all of them and nobody has to reset it.
  std::atomic<std::uint64_t> wakes{0};
  // Set once load has committed the table; until then enqueue makes sure of the table itself.
  std::atomic<bool> table_ready{false};
};

SendQueue::SendQueue(Parts parts) : parts_(std::move(parts)), watch_(std::make_shared<Watch>()) {}

SendQueue::~SendQueue() = default;

std::shared_ptr<SendQueue> SendQueue::start(Parts parts) {
  std::shared_ptr<SendQueue> queue(new SendQueue(std::move(parts)));
  std::weak_ptr<SendQueue> weak = queue;
  auto loading = [weak]() -> asio::awaitable<void> {
    std::optional<ValueSubscriber<std::shared_ptr<const rooms::StoreChanges>>> changes;
    if (auto self = weak.lock()) {
      co_await self->load();
      changes = self->subscribe_room_store();
    }
    // Neither the room store nor the queue is held while following: the subscription ends when
    // the room store goes, the loop when the queue goes.
    if (changes)
      co_await follow_room_store(weak, std::move(*changes));
  };
  asio::co_spawn(queue->parts_.executor, std::move(loading), asio::detached);
  // The handles given out share one owner; when the last one goes, the queue stops, and the
  // tasks that still hold it end at their next step.
  struct Owner {
    std::shared_ptr<SendQueue> queue;
    ~Owner() { queue->shut_down(); }
  };
  std::shared_ptr<Owner> owner(new Owner{queue});
  // The aliasing constructor gives out a SendQueue pointer that shares ownership of Owner, so
  // Owner's destructor runs with the last handle even while a room's task still holds the inner
  // pointer.
  return std::shared_ptr<SendQueue>(owner, queue.get());
}

// The caller holds mutex_. A room is created on first use, so the result is not null and its
// echoes can be watched before anything is queued.
std::shared_ptr<SendQueue::Room> SendQueue::room_locked(std::string_view room_id) {
  auto found = rooms_.find(room_id);
  if (found == rooms_.end())
    found = rooms_.emplace(std::string(room_id), std::make_shared<Room>()).first;
  return found->second;
}

std::shared_ptr<ObservableVector<LocalEcho>> SendQueue::echoes(std::string_view room_id) {
  std::lock_guard lock(mutex_);
  return room_locked(room_id)->echoes;
}

void SendQueue::wake() {
  watch_->wakes.fetch_add(1);
}

// Only sets the flag, which tasks read at their next check. A send already under way is not cut
// off, and its answer is still recorded.
void SendQueue::shut_down() {
  std::lock_guard lock(mutex_);
  stopped_ = true;
}

// The caller holds mutex_. Calling it for a room that is already running does nothing, so callers
// need not check first.
void SendQueue::start_room_locked(const std::string& room_id, Room& room) {
  if (room.running || stopped_)
    return;
  room.running = true;
  std::weak_ptr<SendQueue> weak = weak_from_this();
  auto running = [weak, room_id]() -> asio::awaitable<void> {
    auto self = weak.lock();
    if (!self)
      co_return;
    // The task holds the queue while it runs: it ends when the room's queue is empty, stopped
    // at a failed entry, or the queue is shut down.
    co_await self->run_room(room_id);
  };
  // Posted: callers hold the queue's lock, and a spawn may start the task inline.
  asio::post(parts_.executor, [executor = parts_.executor, running = std::move(running)]() mutable {
    asio::co_spawn(executor, std::move(running), asio::detached);
  });
}

// Reads the stored entries in one transaction and merges them into the rooms, then starts each
// room that got some. Without a store it does nothing, and a failed read is only logged.
asio::awaitable<void> SendQueue::load() {
  auto store = parts_.store();
  if (!store)
    co_return;
  auto work = [&]() -> Expected<std::vector<LocalEcho>, Error> {
    std::vector<LocalEcho> entries;
    auto read = store->transaction([&](store::StoreTransaction& tx) -> Expected<Unit, Error> {
      if (auto ready = ensure_send_queue_table(tx); !ready)
        return ready;
      auto loaded = load_entries(tx);
      if (!loaded)
        return unexpected(std::move(loaded.error()));
      entries = std::move(*loaded);
      return Unit{};
    });
    if (!read)
      return unexpected(std::move(read.error()));
    return entries;
  };
  auto loaded = co_await client::run_blocking(work);
  store.reset();
  if (!loaded) {
    send_queue_log().error("the send queue could not be loaded: {}", loaded.error().message());
    co_return;
  }
  watch_->table_ready = true;

  std::lock_guard lock(mutex_);
  // Group by room, keeping the stored order; entries queued meanwhile are newer and stay after.
  std::map<std::string, std::vector<LocalEcho>> by_room;
  for (auto& echo : *loaded) {
    // An entry queued while the store was read may be in both.
    if (room_locked(echo.room_id)->find(echo.transaction_id))
      continue;
    by_room[echo.room_id].push_back(std::move(echo));
  }
  for (auto& [room_id, echoes] : by_room) {
    auto room = room_locked(room_id);
    // Makes space at the front for the stored entries: with C queued meanwhile and A and B stored,
    // the queue becomes A, B, C.
    room->entries.insert(room->entries.begin(), echoes.size(), Entry{});
    for (std::size_t i = 0; i < echoes.size(); ++i)
      room->entries[i].echo = echoes[i];
    // Inserts at the same indexes as above to keep the mirror exact. It comes second because it
    // moves the echoes that the entries were copied from.
    room->echoes->batch([&](auto& editor) {
      for (std::size_t i = 0; i < echoes.size(); ++i)
        editor.insert(i, std::move(echoes[i]));
    });
    start_room_locked(room_id, *room);
  }
}

// Answers once the entry is stored and its room started, not once it is sent; the outcome of the
// send shows up in the room's echoes.
asio::awaitable<Expected<LocalEcho, Error>> SendQueue::enqueue(std::string room_id,
                                                               std::string event_type,
                                                               std::string content) {
  {
    std::lock_guard lock(mutex_);
    if (stopped_)
      co_return unexpected(Error::local("the send queue was shut down"));
  }
  // The membership check is skipped when there is no room store to ask.
  if (auto rooms = parts_.room_store ? parts_.room_store() : nullptr) {
    const auto info = rooms->room(room_id);
    if (!info)
      co_return unexpected(Error::local("the room is now missing from the client"));
    if (info->membership != rooms::Membership::join)
      co_return unexpected(Error::local("the room isn't in the joined state"));
  }
  auto store = parts_.store();
  if (!store)
    co_return unexpected(closed_store());

  LocalEcho echo;
  echo.transaction_id = api::new_transaction_id();
  echo.room_id = std::move(room_id);
  echo.event_type = std::move(event_type);
  echo.content = std::move(content);
  echo.queued_at_ms = now_ms();

  // The entry joins the room's queue while the store's transaction still holds its lock, so that
  // entries queued at the same time keep the same order in memory and in the store.
  bool joined = false;
  auto work = [&]() -> Expected<Unit, Error> {
    return store->transaction([&](store::StoreTransaction& tx) -> Expected<Unit, Error> {
      // An enqueue can come before load has finished, when the table may not exist yet.
      if (!watch_->table_ready) {
        if (auto ready = ensure_send_queue_table(tx); !ready)
          return ready;
      }
      if (auto inserted = insert_entry(tx, echo); !inserted)
        return inserted;
      // Locks are taken in the order store, then mutex_. Starting a transaction while holding
      // mutex_ would turn that order round and could deadlock.
      std::lock_guard lock(mutex_);
      auto room = room_locked(echo.room_id);
      room->entries.push_back(Entry{echo});
      room->echoes->push_back(echo);
      // Tells a failed commit, where the entry must be taken out again, from a failed insert,
      // where it was not added.
      joined = true;
      return Unit{};
    });
  };
  auto written = co_await client::run_blocking(work);
  store.reset();
  std::lock_guard lock(mutex_);
  auto room = room_locked(echo.room_id);
  if (!written) {
    if (joined) {  // the commit itself failed: take the entry back
      // A task already running for the room can have picked the entry up before the commit. It is
      // then left in place for that task to finish.
      if (auto index = room->find(echo.transaction_id); index && !room->entries[*index].in_flight) {
        room->entries.erase(room->entries.begin() + static_cast<std::ptrdiff_t>(*index));
        room->echoes->remove(*index);
      }
    }
    co_return unexpected(std::move(written.error()));
  }
  start_room_locked(echo.room_id, *room);
  co_return echo;
}

// Sends the room's first unsent entry, waits for its outcome and looks again, so a later entry
// does not overtake an earlier one.
asio::awaitable<void> SendQueue::run_room(std::string room_id) {
  std::shared_ptr<Room> room;
  {
    std::lock_guard lock(mutex_);
    room = room_locked(room_id);
  }
  auto delay = parts_.delays.first;
  for (;;) {
    OutgoingEvent next;
    {
      std::lock_guard lock(mutex_);
      // Sent entries can still stand at the front, waiting for their stored copy. With sent,
      // sending, sending the second is taken; with sent, failed, sending the task stops.
      auto waiting = std::find_if(room->entries.begin(), room->entries.end(),
                                  [](const Entry& e) { return e.echo.state != SendState::sent; });
      if (stopped_ || waiting == room->entries.end() || waiting->echo.state == SendState::failed) {
        // Cleared under the same lock as the search: an entry added later finds the room idle and
        // starts a new task, so none is left behind.
        room->running = false;
        co_return;
      }
      // Keeps abort and replace_content away from the entry while the copy made below is with the
      // sender.
      waiting->in_flight = true;
      next = OutgoingEvent{room_id, waiting->echo.event_type, waiting->echo.transaction_id,
                           waiting->echo.content};
    }

    auto sent = co_await parts_.sender(next);
    if (sent) {
      // A success ends the run of failures, so the next one starts again from the shortest delay.
      delay = parts_.delays.first;
      co_await finish_sent(room_id, next.transaction_id, std::move(*sent));
      continue;
    }

    if (is_transient(sent.error())) {
      {
        std::lock_guard lock(mutex_);
        // Waiting entries can be aborted or replaced again during the delay. The lookup is
        // repeated because the deque may have shifted during the send.
        if (auto index = room->find(next.transaction_id))
          room->entries[*index].in_flight = false;
      }
      send_queue_log().info("no answer for a queued event, trying again in {} ms: {}",
                            delay.count(), sent.error().message());
      // Waits in short steps, so that a wake or a shut-down ends the wait soon.
      const auto wakes = watch_->wakes.load();
      const auto until = std::chrono::steady_clock::now() + delay;
      asio::steady_timer timer(parts_.executor);
      // A changed count ends the wait early, which happens when a sync write arrives or the user
      // retries a waiting entry.
      while (std::chrono::steady_clock::now() < until && watch_->wakes.load() == wakes) {
        {
          std::lock_guard lock(mutex_);
          if (stopped_)
            break;
        }
        timer.expires_after(kWakeCheck);
        co_await timer.async_wait(asio::use_awaitable);
      }
      // If first were 1 s and longest 5 s, the waits would be 1, 2, 4, 5 and 5 s.
      delay = std::min(delay * 2, parts_.delays.longest);
      // The queue is searched afresh, so an entry aborted during the wait is not sent again, and
      // replaced content goes out under the same transaction id.
      continue;
    }

    // Refused: the entry waits for the user, and the room's queue stops behind it.
    send_queue_log().warn("the server refused a queued event: {}", sent.error().message());
    co_await fail_entry(room_id, next.transaction_id, sent.error());
    co_return;
  }
}

// Marks the entry failed in memory first, then writes the same state to the store without holding
// the lock.
asio::awaitable<void> SendQueue::fail_entry(std::string room_id, std::string transaction_id,
                                            Error error) {
  LocalEcho failed;
  {
    std::lock_guard lock(mutex_);
    auto room = room_locked(room_id);
    // Cleared together with the change to failed, so a retry that comes right after can start a
    // new task.
    room->running = false;
    auto index = room->find(transaction_id);
    if (!index)
      co_return;
    auto& entry = room->entries[*index];
    entry.in_flight = false;
    entry.echo.state = SendState::failed;
    entry.echo.error = error.message();
    entry.echo.errcode.reset();
    // Only a Matrix error answer has a code; for other failures errcode stays empty.
    if (const auto* matrix = error.matrix_error())
      entry.echo.errcode = matrix->errcode;
    room->echoes->set(*index, entry.echo);
    // A copy for the store write, since the entry may change or go once the lock is released.
    failed = entry.echo;
  }
  if (auto store = parts_.store()) {
    auto work = [&] {
      return store->transaction(
          [&](store::StoreTransaction& tx) { return store_failure(tx, failed); });
    };
    if (auto kept = co_await client::run_blocking(work); !kept)
      send_queue_log().error("a failed send could not be kept: {}", kept.error().message());
  }
}

// Marks the entry sent, drops its store row, then checks whether the server's copy is already
// cached. run_room awaits all of this before it takes the next entry.
asio::awaitable<void> SendQueue::finish_sent(std::string room_id, std::string transaction_id,
                                             std::string event_id) {
  {
    std::lock_guard lock(mutex_);
    auto room = room_locked(room_id);
    if (auto index = room->find(transaction_id)) {
      auto& entry = room->entries[*index];
      entry.in_flight = false;
      entry.echo.state = SendState::sent;
      entry.echo.event_id = event_id;
      entry.echo.error.reset();
      entry.echo.errcode.reset();
      // Upholds the echo's rule that everything except a sent entry can be retried.
      entry.echo.can_retry = false;
      room->echoes->set(*index, entry.echo);
    }
  }
  // The server has the event now; if the store row stayed, a later start sends it again under
  // the same transaction id, which the server recognises.
  if (auto store = parts_.store()) {
    auto work = [&] {
      return store->transaction(
          [&](store::StoreTransaction& tx) { return delete_entry(tx, room_id, transaction_id); });
    };
    if (auto deleted = co_await client::run_blocking(work); !deleted)
      send_queue_log().error("a sent event could not be dropped: {}", deleted.error().message());
  }
  // Sync may have stored the server's copy before the answer came.
  co_await forget_stored(room_id);
}

// Removes sent entries whose event the cache now holds. It runs after a send and after a sync
// write, because either the answer or the server's copy may come first.
asio::awaitable<void> SendQueue::forget_stored(std::string room_id) {
  std::vector<std::string> sent_ids;
  {
    std::lock_guard lock(mutex_);
    auto room = room_locked(room_id);
    for (const auto& entry : room->entries) {
      if (entry.echo.state == SendState::sent && entry.echo.event_id)
        sent_ids.push_back(*entry.echo.event_id);
    }
  }
  if (sent_ids.empty())
    co_return;
  auto store = parts_.store();
  if (!store)
    co_return;
  std::set<std::string> stored;
  auto work = [&] {
    return store->transaction([&](store::StoreTransaction& tx) -> Expected<Unit, Error> {
      for (const auto& event_id : sent_ids) {
        auto found = rooms::has_cached_event(tx, room_id, event_id);
        if (!found)
          return unexpected(std::move(found.error()));
        if (*found)
          stored.insert(event_id);
      }
      return Unit{};
    });
  };
  // On a failed lookup the sent entries stay visible until a later call succeeds.
  if (auto read = co_await client::run_blocking(work); !read) {
    send_queue_log().warn("stored events could not be looked up: {}", read.error().message());
    co_return;
  }
  if (stored.empty())
    co_return;
  std::lock_guard lock(mutex_);
  auto room = room_locked(room_id);
  // Goes from the back, so that erasing an item does not shift those still to be visited. The
  // states are checked again because the lock was released during the lookup.
  for (std::size_t i = room->entries.size(); i-- > 0;) {
    const auto& echo = room->entries[i].echo;
    if (echo.state == SendState::sent && echo.event_id && stored.count(*echo.event_id)) {
      room->entries.erase(room->entries.begin() + static_cast<std::ptrdiff_t>(i));
      room->echoes->remove(i);
    }
  }
}

// The room store is held only for this call; the caller keeps just the subscription.
std::optional<ValueSubscriber<std::shared_ptr<const rooms::StoreChanges>>>
SendQueue::subscribe_room_store() {
  auto rooms = parts_.room_store ? parts_.room_store() : nullptr;
  if (!rooms)
    return std::nullopt;
  return rooms->changes().subscribe();
}

asio::awaitable<void> SendQueue::follow_room_store(
    std::weak_ptr<SendQueue> weak,
    ValueSubscriber<std::shared_ptr<const rooms::StoreChanges>> changes) {
  for (;;) {
    std::optional<std::shared_ptr<const rooms::StoreChanges>> next;
    try {
      next = co_await changes.next();
    } catch (const boost::system::system_error&) {
      co_return;
    }
    if (!next)
      co_return;
    const auto& written = *next;
    // A null value or sequence 0 stands for no write, so it says nothing about the server and
    // wakes nobody.
    if (!written || written->sequence == 0)
      continue;
    auto self = weak.lock();
    if (!self)
      co_return;
    {
      // This lock must end with its block, since forget_stored takes the same mutex.
      std::lock_guard lock(self->mutex_);
      if (self->stopped_)
        co_return;
    }
    // A stored sync response means the server answers again.
    self->wake();
    // Only a room whose timeline grew can have gained the server's copy of a sent event.
    for (const auto& [room_id, append] : written->timelines)
      co_await self->forget_stored(room_id);
  }
}

// Puts a failed entry back to sending in its old place, so the entries behind it still follow it.
asio::awaitable<Expected<Unit, Error>> SendQueue::retry(std::string room_id,
                                                        std::string transaction_id) {
  LocalEcho waiting;
  {
    std::lock_guard lock(mutex_);
    auto room = room_locked(room_id);
    auto index = room->find(transaction_id);
    if (!index)
      co_return unexpected(Error::local("no such message"));
    auto& entry = room->entries[*index];
    if (entry.echo.state == SendState::sent)
      co_return unexpected(Error::local("already sent"));
    // Not failed, so there is no state to change: the wake only cuts short a delay between
    // attempts.
    if (entry.echo.state == SendState::sending) {
      wake();
      start_room_locked(room_id, *room);
      co_return Unit{};
    }
    entry.echo.state = SendState::sending;
    entry.echo.error.reset();
    entry.echo.errcode.reset();
    room->echoes->set(*index, entry.echo);
    waiting = entry.echo;
  }
  // Kept before the room's queue goes on, so that a quick second failure is stored after it
  // and a restart finds the entry failed, not waiting.
  Expected<Unit, Error> kept = Unit{};
  if (auto store = parts_.store()) {
    auto work = [&] {
      return store->transaction(
          [&](store::StoreTransaction& tx) { return store_failure(tx, waiting); });
    };
    kept = co_await client::run_blocking(work);
  }
  {
    std::lock_guard lock(mutex_);
    // Runs even if the store write failed; that error is answered afterwards, while the send goes
    // ahead.
    start_room_locked(room_id, *room_locked(room_id));
  }
  co_return kept;
}

// Answers false when the entry is unknown, in flight or already sent, and changes nothing then.
asio::awaitable<Expected<bool, Error>> SendQueue::abort(std::string room_id,
                                                        std::string transaction_id) {
  {
    std::lock_guard lock(mutex_);
    auto room = room_locked(room_id);
    auto index = room->find_unsent(transaction_id);
    if (!index)
      co_return false;
    room->entries.erase(room->entries.begin() + static_cast<std::ptrdiff_t>(*index));
    room->echoes->remove(*index);
    // A room stopped at this entry goes on with the next one.
    start_room_locked(room_id, *room);
  }
  auto store = parts_.store();
  if (!store)
    co_return unexpected(closed_store());
  auto work = [&] {
    return store->transaction(
        [&](store::StoreTransaction& tx) { return delete_entry(tx, room_id, transaction_id); });
  };
  if (auto deleted = co_await client::run_blocking(work); !deleted)
    co_return unexpected(std::move(deleted.error()));
  co_return true;
}

// Changes the content in memory, then in the store, keeping the entry's place, transaction id and
// state. A failed entry stays failed, so it still needs a retry to go out.
asio::awaitable<Expected<bool, Error>> SendQueue::replace_content(std::string room_id,
                                                                  std::string transaction_id,
                                                                  std::string content) {
  {
    std::lock_guard lock(mutex_);
    auto room = room_locked(room_id);
    auto index = room->find_unsent(transaction_id);
    if (!index)
      co_return false;
    auto& entry = room->entries[*index];
    // Copied, not moved, because the store write below needs the text as well.
    entry.echo.content = content;
    room->echoes->set(*index, entry.echo);
  }
  auto store = parts_.store();
  if (!store)
    co_return unexpected(closed_store());
  auto work = [&] {
    return store->transaction([&](store::StoreTransaction& tx) {
      return store_content(tx, room_id, transaction_id, content);
    });
  };
  if (auto kept = co_await client::run_blocking(work); !kept)
    co_return unexpected(std::move(kept.error()));
  co_return true;
}

}  // namespace halvorsine::sdk::send_queue
