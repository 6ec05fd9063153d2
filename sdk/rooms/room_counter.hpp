#pragma once

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>

#include "sdk/error.hpp"
#include "sdk/expected.hpp"
#include "sdk/push/push_rules.hpp"
#include "sdk/rooms/room_counts.hpp"
#include "sdk/rooms/room_store_writer.hpp"
#include "sdk/rooms/store_changes.hpp"
#include "sdk/store/store_transaction.hpp"

namespace halvorsine::sdk::rooms {

// Keeps each joined room's counts current as writes store events: the room store hands it every
// write before the commit, and it counts anew the rooms the write concerns. Counting needs to
// know whose counts they are: until a user is given (or was given to an earlier session of the
// store), it counts nothing.
//
// Not thread-safe: the room store calls it under its write lock.
// The counts a room has now, none when it has none.
using HeldCounts = std::function<std::optional<RoomCounts>(std::string_view room_id)>;

class RoomCounter {
 public:
  // Reads whom the stored counts are for.
  Expected<Unit, Error> load(store::StoreTransaction& tx);

  // Counts for `own_user_id` every room that `held` lacks (every room when the
  // stored counts are another user's) and writes them. Call `adopt` once committed.
  Expected<RoomCountsByRoom, Error> count_missing(store::StoreTransaction& tx,
                                                  const std::string& own_user_id,
                                                  const RoomCountsByRoom& held);
  void adopt(std::string own_user_id) { user_ = std::move(own_user_id); }
  const std::optional<std::string>& user() const { return user_; }

  // Counts the rooms a write concerns and writes them: rooms whose cached events grew or were
  // decrypted, whose stripped state changed, where the user's own read receipts, own member
  // event or power levels changed, and `reshaped` (membership or member count changed); every
  // room when the push rules changed. Nothing before a user is known. Receipts of others and
  // other state leave the counts as they were, so their rooms are not read again.
  // A room that only received new events is counted from them and its `held` counts where
  // that gives the same counts (see `room_list::count_appended`).
  Expected<RoomCountsByRoom, Error> count_changed(store::StoreTransaction& tx,
                                                  const RoomStoreWriter& write,
                                                  const std::set<std::string>& reshaped,
                                                  const HeldCounts& held);

  // A write that counted was rolled back: what it read may not have been stored.
  void forget_rules() { rules_.reset(); }

 private:
  // `appended`: rooms that only received new events, with how many; counted from them and
  // their held counts where possible.
  Expected<RoomCountsByRoom, Error> count_rooms(
      store::StoreTransaction& tx, const std::set<std::string>& room_ids, const std::string& user,
      const std::map<std::string, std::size_t, std::less<>>& appended = {},
      const HeldCounts& held = {}, const RoomStoreWriter* write = nullptr);
  Expected<const push::PushRuleSet*, Error> rules(store::StoreTransaction& tx, bool changed);

  std::optional<std::string> user_;
  std::optional<push::PushRuleSet> rules_;  // the stored push rules, read once until they change
};

}  // namespace halvorsine::sdk::rooms
