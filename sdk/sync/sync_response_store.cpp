/*
 * Stores a sync response and moves the sync token forward in the same write. `store_sync_response`
 * first compares the stored token with `since`, then applies the response and writes the new token
 * last, so the token and the data it stands for change together.
 */
#include "sdk/sync/sync_response_store.hpp"

#include <nlohmann/json.hpp>

#include "sdk/sync/encryption_inbox.hpp"
#include "sdk/sync/sync_response_processor.hpp"
#include "sdk/sync/sync_token.hpp"

namespace halvorsine::sdk::sync {

Expected<Unit, Error> prepare_sync_tables(store::AccountStore& store) {
  return store.transaction([](store::StoreTransaction& tx) -> Expected<Unit, Error> {
    const auto& migrations = encryption_inbox_migrations();
    if (auto migrated = store::apply_migrations(tx.connection(), std::span(&migrations, 1));
        !migrated) {
      return migrated;
    }
    // Runs in the same transaction as the migrations, so a failure here takes them back too.
    return move_older_device_list_changes(tx);
  });
}

Expected<std::optional<StoredSyncResponse>, Error> store_sync_response(
    rooms::RoomStore& rooms, const nlohmann::json& response,
    const std::optional<std::string>& since, std::string_view own_user_id) {
  const auto next_batch = response.is_object() ? response.find("next_batch") : response.end();
  if (!response.is_object() || next_batch == response.end() || !next_batch->is_string())
    return unexpected(Error::local("the sync response has no `next_batch` token"));
  // A write can be stopped only by an error, so this flag tells a lost race from a real failure.
  bool stale = false;
  auto changes = rooms.write([&](rooms::RoomStoreWriter& writer) -> Expected<Unit, Error> {
    auto stored = read_sync_token(writer.transaction());
    if (!stored)
      return unexpected(std::move(stored.error()));
    // Two missing tokens are equal, so a first sync passes only while the store has no token.
    if (*stored != since) {
      stale = true;
      return unexpected(Error::local("another sync stored a response first"));
    }
    if (auto applied = apply_sync_response(writer, response, own_user_id); !applied)
      return applied;
    return write_sync_token(writer.transaction(), next_batch->get<std::string>());
  });
  // Has to come before the check of `changes`, which holds an error in this case as well.
  if (stale)
    return std::optional<StoredSyncResponse>();
  if (!changes)
    return unexpected(std::move(changes.error()));
  return std::optional<StoredSyncResponse>(
      StoredSyncResponse{next_batch->get<std::string>(), std::move(*changes)});
}

}  // namespace halvorsine::sdk::sync
