#include "sdk/room_actions/fetched_event_decryption.hpp"

#include <nlohmann/json.hpp>
#include <vector>

#include "sdk/client/client.hpp"
#include "sdk/crypto/encryption.hpp"

namespace halvorsine::sdk::room_actions {

// g++ 12 takes the coroutine frame's own operator delete for a mismatch with the frame
// allocator it inlined (a known false positive of -Wmismatched-new-delete with coroutines).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
boost::asio::awaitable<std::optional<nlohmann::json>> decrypt_fetched_event(
    client::Client& client, const std::string& room_id, const nlohmann::json& event) {
  auto encryption = co_await client.encryption();
  if (!encryption || !*encryption)
    co_return std::nullopt;
  // Through the layer's own path for loaded events, which also asks the key backup for a
  // missing key when the settings allow it.
  std::vector<std::string> events{event.dump()};
  auto decrypted = co_await (*encryption)->decrypt_loaded_events(room_id, std::move(events));
  if (decrypted.size() != 1)
    co_return std::nullopt;
  auto parsed = nlohmann::json::parse(decrypted.front(), nullptr, false);
  if (!parsed.is_object() || parsed.value("type", "") == "m.room.encrypted")
    co_return std::nullopt;
  co_return parsed;
}
#pragma GCC diagnostic pop

}  // namespace halvorsine::sdk::room_actions
