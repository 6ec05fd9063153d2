#pragma once

#include <optional>
#include <string>

#include "sdk/error.hpp"
#include "sdk/expected.hpp"
#include "sdk/store/account_store.hpp"

namespace halvorsine::sdk::client {

// Whose store this is: the homeserver, user and device of the last session signed in or
// restored over it. Tokens are never kept in the store.
struct StoredSessionMeta {
  std::string homeserver_url;
  std::string user_id;
  std::string device_id;

  friend bool operator==(const StoredSessionMeta&, const StoredSessionMeta&) = default;
};

Expected<std::optional<StoredSessionMeta>, Error> read_session_meta(store::AccountStore& store);
Expected<Unit, Error> write_session_meta(store::AccountStore& store, const StoredSessionMeta& meta);

}  // namespace halvorsine::sdk::client
