#include "sdk/http/retry_after.hpp"

#include <algorithm>
#include <charconv>
#include <nlohmann/json.hpp>

namespace halvorsine::sdk::http {
namespace {

constexpr std::uint64_t kOneDayMs = 24ull * 60 * 60 * 1000;

std::optional<std::chrono::milliseconds> from_body(const std::string& body) {
  const auto json = nlohmann::json::parse(body, nullptr, /*allow_exceptions=*/false);
  if (!json.is_object())
    return std::nullopt;
  const auto value = json.find("retry_after_ms");
  if (value == json.end() || !value->is_number_unsigned())
    return std::nullopt;
  // Anything longer than a day is as good as "do not wait"; the cap keeps the count in range.
  return std::chrono::milliseconds(std::min<std::uint64_t>(value->get<std::uint64_t>(), kOneDayMs));
}

std::optional<std::chrono::milliseconds> from_header(const std::string* header) {
  if (header == nullptr || header->empty())
    return std::nullopt;
  std::uint32_t seconds = 0;
  const char* end = header->data() + header->size();
  const auto [stop, error] = std::from_chars(header->data(), end, seconds);
  if (error != std::errc() || stop != end)
    return std::nullopt;  // an HTTP date is not used
  return std::chrono::seconds(seconds);
}

}  // namespace

std::optional<std::chrono::milliseconds> retry_after(const Response& response) {
  if (auto wait = from_body(response.body))
    return wait;
  return from_header(response.header("Retry-After"));
}

}  // namespace halvorsine::sdk::http
