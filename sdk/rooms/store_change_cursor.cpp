/*
 * Turns a subscription that can skip values into a walk over unread writes: each sequence is
 * compared with the last one taken, to pass over writes already read and to flag jumps.
 */
#include "sdk/rooms/store_change_cursor.hpp"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/use_awaitable.hpp>

namespace halvorsine::sdk::rooms {

StoreChangeCursor::StoreChangeCursor(Subscriber changes, std::optional<std::uint64_t> read_up_to)
    : changes_(std::move(changes)), last_(read_up_to) {}

boost::asio::awaitable<std::optional<FollowedChange>> StoreChangeCursor::next() {
  for (;;) {
    auto [failed, value] =
        co_await changes_.next(boost::asio::as_tuple(boost::asio::use_awaitable));
    if (failed || !value)
      co_return std::nullopt;
    std::shared_ptr<const StoreChanges> change = std::move(*value);
    if (!change) {
      // Nothing written yet: every write to come is new.
      last_ = last_.value_or(0);
      continue;
    }
    if (!last_) {
      last_ = change->sequence;  // current at subscription: read already
      continue;
    }
    if (change->sequence <= *last_)
      continue;
    // With last_ at 5, sequence 6 gives false, while 7 gives true because 6 was not handed over.
    const bool missed = change->sequence != *last_ + 1;
    last_ = change->sequence;
    co_return FollowedChange{std::move(change), missed};
  }
}

}  // namespace halvorsine::sdk::rooms
