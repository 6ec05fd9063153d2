/*
 * Keeps the sync position under one fixed space and key, so that both readers, through a
 * transaction or the store itself, look up the entry the writer puts.
 */
#include "sdk/sync/sync_token.hpp"

namespace halvorsine::sdk::sync {
namespace {

constexpr std::string_view kSpace = "sync";
constexpr std::string_view kKey = "next_batch";

}  // namespace

Expected<std::optional<std::string>, Error> read_sync_token(store::StoreTransaction& tx) {
  return tx.get(kSpace, kKey);
}

Expected<std::optional<std::string>, Error> read_sync_token(store::AccountStore& store) {
  return store.get(kSpace, kKey);
}

Expected<Unit, Error> write_sync_token(store::StoreTransaction& tx, std::string_view token) {
  return tx.put(kSpace, kKey, token);
}

}  // namespace halvorsine::sdk::sync
