#pragma once

#include <boost/asio/awaitable.hpp>
#include <memory>
#include <optional>
#include <string>

#include "sdk/api/api_client.hpp"
#include "sdk/error.hpp"
#include "sdk/expected.hpp"

namespace halvorsine::sdk::rooms {
class RoomStore;
}

namespace halvorsine::sdk::receipts {

// The receipt a read position is sent with: public ("m.read") or private ("m.read.private").
enum class ReceiptKind { public_receipt, private_receipt };

// Who reads and where: the account's API, its room store and its own user id.
struct Reader {
  const api::ApiClient& api;
  std::shared_ptr<rooms::RoomStore> rooms;
  std::string own_user_id;
};

// Moves the fully-read marker and the receipt of `kind` to the room's newest readable cached
// event (thread replies left out; when there is none, the newest event with an id), in one
// request, and clears the room's marked-unread flag. Sends nothing when both already stand
// there. What was sent is written into the room store at once, so that a second call finds it
// there before sync brings it back.
boost::asio::awaitable<Expected<Unit, Error>> mark_room_read(const Reader& reader,
                                                             const std::string& room_id,
                                                             ReceiptKind kind);

// Moves the receipts of `kind` to the thread's newest readable cached event: first the one in
// the thread, then the unthreaded one, each only when it is not already there. Sets no
// fully-read marker.
boost::asio::awaitable<Expected<Unit, Error>> mark_thread_read(const Reader& reader,
                                                               const std::string& room_id,
                                                               const std::string& thread_root,
                                                               ReceiptKind kind);

}  // namespace halvorsine::sdk::receipts
