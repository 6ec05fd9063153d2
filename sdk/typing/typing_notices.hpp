#pragma once

#include <boost/asio/awaitable.hpp>
#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

#include "sdk/api/api_client.hpp"
#include "sdk/error.hpp"
#include "sdk/expected.hpp"

namespace halvorsine::sdk::rooms {
class RoomStore;
}

namespace halvorsine::sdk::typing {

// Tells the homeserver when the user types, without a request for every keystroke: a notice
// lasts `kNoticeLength` on the server; "typing" is sent again only when the active notice runs
// out within `kRenewBefore`, and "stopped" only while a notice is active.
class TypingNotices {
 public:
  static constexpr std::chrono::milliseconds kNoticeLength{30'000};
  static constexpr std::chrono::milliseconds kRenewBefore{5'000};

  // The notices of one user; shared by every client of that user in this process, as the
  // server keeps one typing state per user and room.
  static std::shared_ptr<TypingNotices> of_user(const std::string& user_id);

  // Fails for a room the room store does not hold as joined (when there is a room store), or
  // with the server's error.
  boost::asio::awaitable<Expected<Unit, Error>> set_typing(
      const api::ApiClient& api, const std::shared_ptr<rooms::RoomStore>& rooms,
      const std::string& room_id, bool typing);

 private:
  explicit TypingNotices(std::string user_id) : user_id_(std::move(user_id)) {}

  // Whether a request is due now; notes the notice that the request will start or end.
  bool due(const std::string& room_id, bool typing);
  void forget(const std::string& room_id);

  const std::string user_id_;
  std::mutex mutex_;
  std::map<std::string, std::chrono::steady_clock::time_point> active_until_;  // by room
};

}  // namespace halvorsine::sdk::typing
