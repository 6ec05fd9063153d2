#pragma once

#include <boost/asio/awaitable.hpp>
#include <optional>
#include <string>

#include "sdk/api/api_client.hpp"
#include "sdk/error.hpp"
#include "sdk/expected.hpp"

// The read-marker endpoints of the client-server API.
namespace halvorsine::sdk::receipts {

// POST /rooms/{roomId}/read_markers: the fully-read marker and the receipts given, in one
// request.
boost::asio::awaitable<Expected<Unit, Error>> post_read_markers(
    const api::ApiClient& api, const std::string& room_id, const std::string& fully_read,
    const std::optional<std::string>& read, const std::optional<std::string>& read_private);

// POST /rooms/{roomId}/receipt/{receiptType}/{eventId}, in the thread of `thread_root` when
// given, else unthreaded.
boost::asio::awaitable<Expected<Unit, Error>> post_receipt(
    const api::ApiClient& api, const std::string& room_id, const std::string& receipt_type,
    const std::optional<std::string>& thread_root, const std::string& event_id);

// PUT the room's `m.marked_unread` account data of `user_id`.
boost::asio::awaitable<Expected<Unit, Error>> put_marked_unread(const api::ApiClient& api,
                                                                const std::string& user_id,
                                                                const std::string& room_id,
                                                                bool unread);

}  // namespace halvorsine::sdk::receipts
