#pragma once

#include <boost/asio/awaitable.hpp>
#include <cstdint>
#include <memory>
#include <optional>

#include "sdk/observable/observable_value.hpp"
#include "sdk/rooms/store_changes.hpp"

namespace halvorsine::sdk::rooms {

// One write of the room store as a follower takes it: `missed` when writes before it went by
// unseen (the follower fell behind and was handed only the newest), so that it reads anew what
// it shows.
struct FollowedChange {
  std::shared_ptr<const StoreChanges> change;
  bool missed = false;
};

// Walks the room store's writes after those a follower has read.
class StoreChangeCursor {
 public:
  using Subscriber = ValueSubscriber<std::shared_ptr<const StoreChanges>>;

  // `read_up_to`: the sequence of the last write the follower's first read saw; none when it
  // read after subscribing, and the write current at subscription counts as read.
  explicit StoreChangeCursor(Subscriber changes,
                             std::optional<std::uint64_t> read_up_to = std::nullopt);

  // The next write not yet read; none once the store is closed.
  boost::asio::awaitable<std::optional<FollowedChange>> next();

 private:
  Subscriber changes_;
  std::optional<std::uint64_t> last_;
};

}  // namespace halvorsine::sdk::rooms
