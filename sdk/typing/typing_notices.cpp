#include "sdk/typing/typing_notices.hpp"

#include <nlohmann/json.hpp>

#include "sdk/rooms/room_store.hpp"

namespace halvorsine::sdk::typing {

std::shared_ptr<TypingNotices> TypingNotices::of_user(const std::string& user_id) {
  static std::mutex registry_mutex;
  // Held for the life of the process: each call of setTyping takes the notices anew, and a
  // notice forgotten between "typing" and "stopped" would never be ended on the server.
  static std::map<std::string, std::shared_ptr<TypingNotices>> registry;
  std::lock_guard lock(registry_mutex);
  auto& notices = registry[user_id];
  if (!notices)
    notices.reset(new TypingNotices(user_id));
  return notices;
}

bool TypingNotices::due(const std::string& room_id, bool typing) {
  const auto now = std::chrono::steady_clock::now();
  std::lock_guard lock(mutex_);
  const auto found = active_until_.find(room_id);
  const bool active = found != active_until_.end() && found->second > now;
  if (!typing) {
    if (found != active_until_.end())
      active_until_.erase(found);
    return active;
  }
  if (active && found->second - now > kRenewBefore)
    return false;
  active_until_[room_id] = now + kNoticeLength;
  return true;
}

void TypingNotices::forget(const std::string& room_id) {
  std::lock_guard lock(mutex_);
  active_until_.erase(room_id);
}

boost::asio::awaitable<Expected<Unit, Error>> TypingNotices::set_typing(
    const api::ApiClient& api, const std::shared_ptr<rooms::RoomStore>& rooms,
    const std::string& room_id, bool typing) {
  if (rooms) {
    const auto info = rooms->room(room_id);
    if (!info || info->membership != rooms::Membership::join)
      co_return unexpected(Error::local("the room isn't in the joined state"));
  }
  if (!due(room_id, typing))
    co_return Unit{};
  nlohmann::json body{{"typing", typing}};
  if (typing)
    body["timeout"] = kNoticeLength.count();
  auto path =
      api::ApiPath("/_matrix/client/v3/rooms").segment(room_id).segment("typing").segment(user_id_);
  auto answer = co_await api.put(std::move(path), std::move(body));
  if (!answer) {
    // The server's state is unknown now: the next call sends again.
    forget(room_id);
    co_return unexpected(std::move(answer.error()));
  }
  co_return Unit{};
}

}  // namespace halvorsine::sdk::typing
