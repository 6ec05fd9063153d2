/*
 * Builds the errors that room operations share and fetches what they need from the client. Both
 * fetchers turn an absent value into a local error, so a caller that gets past the check holds a
 * usable store or user id.
 */
#include "sdk/room_actions/room_action_errors.hpp"

#include <string>

namespace halvorsine::sdk::room_actions {

std::string_view membership_state_name(rooms::Membership membership) {
  switch (membership) {
    case rooms::Membership::join:
      return "Joined";
    case rooms::Membership::invite:
      return "Invited";
    case rooms::Membership::leave:
      return "Left";
    case rooms::Membership::knock:
      return "Knocked";
    case rooms::Membership::ban:
      return "Banned";
  }
  // Reached only by a value outside the five cases above.
  return "Unknown";
}

Error wrong_room_state(std::string_view expected, rooms::Membership actual) {
  return Error::local("wrong room state: expected " + std::string(expected) + ", got " +
                      std::string(membership_state_name(actual)));
}

Expected<std::shared_ptr<rooms::RoomStore>, Error> room_store_of(const client::Client& client) {
  auto store = client.room_store();
  // A null store becomes an error here, so callers need not test the pointer again.
  if (!store)
    return unexpected(Error::local("the client has no open store"));
  return store;
}

Expected<ids::UserId, Error> own_user_of(const client::Client& client) {
  auto user = client.user_id();
  if (!user)
    return unexpected(Error::local("the client is not signed in"));
  return std::move(*user);
}

}  // namespace halvorsine::sdk::room_actions
