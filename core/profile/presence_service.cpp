#include "core/profile/presence_service.hpp"

#include "core/client/identifiers.hpp"
#include "core/rpc/error_conversion.hpp"

namespace halvorsine::profile {

records::PresenceInfo presence_info_of(const sdk::api::PresenceAnswer& answer) {
  records::PresenceInfo info;
  if (answer.presence == "online")
    info.state = records::Presence::kOnline;
  else if (answer.presence == "unavailable")
    info.state = records::Presence::kUnavailable;
  info.currently_active = answer.currently_active;
  info.last_active_ago_ms = answer.last_active_ago;
  if (answer.status_msg && !answer.status_msg->empty())
    info.status_msg = answer.status_msg;
  return info;
}

boost::asio::awaitable<std::optional<records::PresenceInfo>> fetch_presence(
    const sdk::client::Client& client, const std::string& user_id) {
  auto id = client::parse_user_id(user_id);
  if (!id)
    co_return std::nullopt;
  auto answer = co_await sdk::api::get_presence(client.api(), *id);
  if (!answer)
    co_return std::nullopt;
  co_return presence_info_of(*answer);
}

boost::asio::awaitable<Expected<Unit, rpc::CoreError>> send_own_presence(
    const sdk::client::Client& client, records::Presence state,
    const std::optional<std::string>& status_msg) {
  const auto own = client.user_id();
  if (!own)
    co_return unexpected(rpc::CoreError::sdk(
        "the queried endpoint requires authentication but was called before logging in"));
  const std::string name{records::kPresenceNames[static_cast<std::size_t>(state)]};
  auto sent = co_await sdk::api::put_presence(client.api(), *own, name, status_msg);
  if (!sent)
    co_return unexpected(rpc::core_error_from_sdk(sent.error()));
  co_return Unit{};
}

boost::asio::awaitable<bool> presence_supported(const sdk::client::Client& client) {
  const auto own = client.user_id();
  if (!own)
    co_return false;
  // Only read: setting a state to see whether it sticks would override the person's choice
  // (an "offline" chosen on purpose). A server without presence answers the bare default,
  // offline with no activity ever seen; one that keeps presence knows when the user was last
  // active, or holds another state or a message.
  const auto read = co_await fetch_presence(client, own->as_string());
  if (!read)
    co_return false;
  co_return read->state != records::Presence::kOffline || read->currently_active ||
      read->last_active_ago_ms.has_value() || read->status_msg.has_value();
}

}  // namespace halvorsine::profile
