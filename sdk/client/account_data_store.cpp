/*
 * Reads and writes account data events, keyed by event type under one shared constant, so that
 * what the writer puts is found by the reader. Results and errors of the store pass through
 * unchanged.
 */
#include "sdk/client/account_data_store.hpp"

namespace halvorsine::sdk::client {
namespace {

constexpr std::string_view kGlobalAccountData = "account_data.global";

}  // namespace

Expected<std::optional<std::string>, Error> read_global_account_data(store::AccountStore& store,
                                                                     std::string_view type) {
  return store.get(kGlobalAccountData, type);
}

Expected<Unit, Error> write_global_account_data(store::AccountStore& store, std::string_view type,
                                                std::string_view event_json) {
  return store.put(kGlobalAccountData, type, event_json);
}

}  // namespace halvorsine::sdk::client
