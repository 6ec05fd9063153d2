#pragma once

#include <boost/asio/awaitable.hpp>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "sdk/api/api_client.hpp"
#include "sdk/error.hpp"
#include "sdk/expected.hpp"
#include "sdk/store/account_store.hpp"

namespace halvorsine::sdk::sync {

// The filter every sync of the client uses: members loaded lazily (the server sends the
// members the events need, and the heroes), the newest `timeline_limit` events per room, unread
// counts per thread, receipts and typing as ephemeral events; presence left out (nothing
// stores or shows it). All room event types come through: the room list and the timelines
// need messages, state, reactions, edits, redactions, polls and calls alike.
nlohmann::json sync_filter_definition(unsigned timeline_limit);

// How many of each room's newest events the first sync of a store asks for: enough for the
// room list's latest activity and preview; a room's older events come by back-pagination when
// it is opened.
inline constexpr unsigned kFirstSyncTimelineLimit = 10;

// The filter of the first sync of a store, which carries every joined room at once: the
// regular filter with `kFirstSyncTimelineLimit` events per room and read receipts as the only
// ephemeral events (who is typing comes with the next sync; the receipts say what the user
// has read, which the unread counts need).
nlohmann::json first_sync_filter_definition();

// POST /_matrix/client/v3/user/{userId}/filter: the new filter's id.
boost::asio::awaitable<Expected<std::string, Error>> upload_filter(const api::ApiClient& api,
                                                                   std::string_view user_id,
                                                                   const nlohmann::json& filter);

// The id the server gave the filter, kept with the filter it was uploaded for: none when none
// was kept or it was kept for another filter (the program's filter changed) or another user.
Expected<std::optional<std::string>, Error> stored_filter_id(store::AccountStore& store,
                                                             std::string_view user_id,
                                                             const nlohmann::json& filter);
Expected<Unit, Error> store_filter_id(store::AccountStore& store, std::string_view user_id,
                                      const nlohmann::json& filter, std::string_view filter_id);

}  // namespace halvorsine::sdk::sync
