/*
 * Turns the server's answers into records: two synchronous functions do the conversion, and two
 * coroutines fetch the documents and call them. Missing capability flags and room versions get
 * defaults, so an empty document still yields flags and one room version. A failed capabilities or
 * versions request ends its call with an error, while a failed upload-limit request leaves just
 * that field unset.
 */
#include "core/room_admin/server_capabilities.hpp"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <limits>
#include <nlohmann/json.hpp>
#include <set>

#include "core/rpc/error_conversion.hpp"
#include "core/timeline/json_readers.hpp"
#include "sdk/api/discovery.hpp"
#include "sdk/room_actions/room_admin_requests.hpp"

namespace halvorsine::room_admin {
namespace {

using boost::asio::awaitable;
using records::JsonValue;

// The id read as an unsigned 32-bit number ("+" allowed); others sort after all numbers.
std::uint32_t numeric_key(const std::string& id) {
  std::string_view text = id;
  if (text.starts_with('+'))
    text.remove_prefix(1);
  std::uint32_t number = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  // Parsing stops at the first character that is not a digit, so the end is compared as well: `+7`
  // gives 7, while `1a`, empty text and 4294967296, which overflows, give the maximum.
  if (text.empty() || error != std::errc() || end != text.data() + text.size())
    return std::numeric_limits<std::uint32_t>::max();
  return number;
}

// Enabled unless the document says `false`: a missing or non-boolean flag counts as true.
bool enabled(const JsonValue& capabilities, const char* name) {
  const auto* flag = timeline::json_value_at(capabilities, std::string("/") + name + "/enabled");
  return !(flag && flag->is_boolean()) || flag->get<bool>();
}

}  // namespace

records::ServerCapabilities capabilities_from_json(const JsonValue& capabilities) {
  records::ServerCapabilities result;
  result.change_password = enabled(capabilities, "m.change_password");
  result.change_3pid = enabled(capabilities, "m.3pid_changes");
  const auto* versions = timeline::json_value_at(capabilities, "/m.room_versions");
  const auto* available = versions ? timeline::json_value_at(*versions, "/available") : nullptr;
  // `default` is read only together with a usable `available` object; otherwise version 1 is both
  // the default and the sole entry.
  if (versions && available && available->is_object()) {
    result.default_room_version = timeline::json_string_at(*versions, "/default").value_or("1");
    for (const auto& [id, stability] : available->items())
      result.room_versions.push_back(
          {id, stability.is_string() ? stability.get<std::string>() : std::string()});
  } else {
    result.default_room_version = "1";
    result.room_versions.push_back({"1", "stable"});
  }
  // `10`, `org.x`, `9` sort as `9`, `10`, `org.x`. Equal keys fall back to the text, which orders
  // `+7` before `7` and the non-numeric ids among themselves.
  std::stable_sort(result.room_versions.begin(), result.room_versions.end(),
                   [](const auto& a, const auto& b) {
                     const auto ka = numeric_key(a[0]);
                     const auto kb = numeric_key(b[0]);
                     return ka != kb ? ka < kb : a[0] < b[0];
                   });
  return result;
}

std::vector<std::string> recognised_versions(const std::vector<std::string>& versions) {
  // An ordered set of numbers drops duplicates and puts `v1.2` before `v1.10`, which a text sort
  // would reverse.
  std::set<int> minors;
  for (const auto& text : versions) {
    if (!text.starts_with("v1."))
      continue;
    int minor = 0;
    const auto [end, error] = std::from_chars(text.data() + 3, text.data() + text.size(), minor);
    // `v1.5x` fails the end check and `v1.0` the range; `v1.05` passes and is written back as
    // `v1.5`.
    if (error == std::errc() && end == text.data() + text.size() && minor >= 1 && minor <= 19)
      minors.insert(minor);
  }
  std::vector<std::string> result;
  for (int minor : minors)
    result.push_back("v1." + std::to_string(minor));
  return result;
}

awaitable<Expected<records::ServerCapabilities, rpc::CoreError>> server_capabilities(
    std::shared_ptr<sdk::client::Client> client) {
  auto capabilities = co_await sdk::room_actions::capabilities_request(client->api());
  if (!capabilities)
    co_return unexpected(rpc::core_error_from_http(capabilities.error()));
  auto result = capabilities_from_json(*capabilities);
  auto upload = co_await sdk::room_actions::media_config_request(client->api());
  if (upload)
    result.upload_size = *upload;
  co_return result;
}

awaitable<Expected<records::ServerFeatures, rpc::CoreError>> server_features(
    std::shared_ptr<sdk::client::Client> client) {
  auto supported = co_await sdk::api::get_supported_versions(client->api());
  if (!supported)
    co_return unexpected(rpc::core_error_from_http(supported.error()));
  records::ServerFeatures features;
  features.versions = recognised_versions(supported->versions);
  // A feature announced as off is left out, just like one not announced.
  for (const auto& [name, on] : supported->unstable_features)
    if (on)
      features.unstable_features.push_back(name);
  co_return features;
}

}  // namespace halvorsine::room_admin
