#pragma once

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "sdk/error.hpp"
#include "sdk/expected.hpp"
#include "sdk/observable/observable_value.hpp"
#include "sdk/observable/observable_vector.hpp"
#include "sdk/send_queue/local_echo.hpp"
#include "sdk/send_queue/outgoing_event.hpp"

namespace halvorsine::sdk::store {
class AccountStore;
}
namespace halvorsine::sdk::rooms {
class RoomStore;
struct StoreChanges;
}  // namespace halvorsine::sdk::rooms

namespace halvorsine::sdk::send_queue {

// How long a room's queue waits before it tries the server again after no answer came (the
// network is down or the server unreachable): `first`, doubled after each failed try up to
// `longest`. A sync response that reaches the store ends the wait at once.
struct RetryDelays {
  std::chrono::milliseconds first{500};
  std::chrono::milliseconds longest{10'000};
};

// The outgoing events of one account: per room, a queue kept in the account store, so that an
// event queued before a crash or a restart is sent afterwards.
//
// - Each room's queue sends its events one at a time, in the order they were queued, each under
//   its transaction id (so that a send repeated after a lost answer does not post it twice).
// - When no answer comes, the queue waits and tries again by itself (see `RetryDelays`).
// - When the server refuses an event, the entry turns `failed` with the server's error and the
//   room's queue stops there until the entry is retried or dropped.
// - The sender decides, right before each send, how the event travels: encrypted for a room
//   that is (or turned) encrypted.
// - A sent entry stays in `echoes` as `sent` with its event id until the room store holds the
//   server's copy of the event; then it is forgotten.
//
// Thread-safe. The awaitable calls do their store work on the blocking pool.
class SendQueue : public std::enable_shared_from_this<SendQueue> {
 public:
  struct Parts {
    boost::asio::any_io_executor executor;
    // The account store; none once it was let go (then nothing can be queued).
    std::function<std::shared_ptr<store::AccountStore>()> store;
    // The rooms as sync stored them, to refuse rooms that are not joined and to notice sent
    // events arriving; may answer none (then every room is taken as joined).
    std::function<std::shared_ptr<rooms::RoomStore>()> room_store;
    EventSender sender;
    RetryDelays delays;
  };

  // Makes the queue and starts it: it loads what the store kept and sends it. The queue stops
  // (as `shut_down`) when the last copy of the answered handle is dropped.
  static std::shared_ptr<SendQueue> start(Parts parts);

  SendQueue(const SendQueue&) = delete;
  SendQueue& operator=(const SendQueue&) = delete;
  ~SendQueue();

  // Queues an event of `event_type` with `content` (a JSON text, sent as it is) in the room's
  // queue under a new transaction id and publishes its echo. Fails, queuing nothing, with
  // "the room is now missing from the client" for a room the room store does not know, "the
  // room isn't in the joined state" for a room not joined, or the store's error.
  boost::asio::awaitable<Expected<LocalEcho, Error>> enqueue(std::string room_id,
                                                             std::string event_type,
                                                             std::string content);

  // Lets a failed entry be sent again (it turns `sending` and the room's queue goes on from
  // it); an entry still waiting is left as it is. Fails with "no such message" when the room's
  // queue holds no entry with that id and "already sent" for a sent one.
  boost::asio::awaitable<Expected<Unit, Error>> retry(std::string room_id,
                                                      std::string transaction_id);

  // Drops an entry that has not gone to the server yet (waiting or failed) and its echo.
  // Answers false, changing nothing, when it is on its way or sent, or unknown.
  boost::asio::awaitable<Expected<bool, Error>> abort(std::string room_id,
                                                      std::string transaction_id);

  // Replaces the content of an entry that has not gone to the server yet. Answers false,
  // changing nothing, when it is on its way or sent, or unknown.
  boost::asio::awaitable<Expected<bool, Error>> replace_content(std::string room_id,
                                                                std::string transaction_id,
                                                                std::string content);

  // The room's echoes in queue order: waiting, failed and sent-but-not-yet-stored entries.
  // The same list for the life of the queue; empty for a room with nothing queued.
  std::shared_ptr<ObservableVector<LocalEcho>> echoes(std::string_view room_id);

  // Ends the waits so that every room with work tries the server now.
  void wake();

  // Stops sending: nothing more goes to the server; what is queued stays in the store.
  void shut_down();

 private:
  struct Room;
  struct Entry;
  explicit SendQueue(Parts parts);

  boost::asio::awaitable<void> load();
  std::optional<ValueSubscriber<std::shared_ptr<const rooms::StoreChanges>>> subscribe_room_store();
  static boost::asio::awaitable<void> follow_room_store(
      std::weak_ptr<SendQueue> weak,
      ValueSubscriber<std::shared_ptr<const rooms::StoreChanges>> changes);
  boost::asio::awaitable<void> run_room(std::string room_id);
  // Marks the entry failed with `error`, stops the room's queue at it and keeps the failure.
  boost::asio::awaitable<void> fail_entry(std::string room_id, std::string transaction_id,
                                          Error error);
  boost::asio::awaitable<void> finish_sent(std::string room_id, std::string transaction_id,
                                           std::string event_id);
  boost::asio::awaitable<void> forget_stored(std::string room_id);

  std::shared_ptr<Room> room_locked(std::string_view room_id);
  void start_room_locked(const std::string& room_id, Room& room);

  Parts parts_;
  std::mutex mutex_;
  bool stopped_ = false;
  std::map<std::string, std::shared_ptr<Room>, std::less<>> rooms_;
  struct Watch;
  std::shared_ptr<Watch> watch_;
};

}  // namespace halvorsine::sdk::send_queue
