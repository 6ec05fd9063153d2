/*
 * Answers the `content` of one type of stored account data and keeps three outcomes apart: an
 * error when reading or parsing fails, an empty optional when nothing is stored, and a JSON null
 * when the stored event has no content.
 */
#include "core/client/cached_account_data.hpp"

#include <nlohmann/json.hpp>

#include "core/rpc/error_conversion.hpp"

namespace halvorsine::client {

boost::asio::awaitable<Expected<std::optional<records::SharedJson>, rpc::CoreError>>
cached_account_data(std::shared_ptr<sdk::client::Client> client, std::string type) {
  auto stored = co_await client->stored_account_data(std::move(type));
  if (!stored)
    co_return unexpected(rpc::core_error_from_sdk(stored.error()));
  if (!*stored)
    co_return std::optional<records::SharedJson>();
  records::JsonValue event;
  // Parsed with exceptions on, so that the parser's own message can go into the error.
  try {
    event = records::JsonValue::parse(**stored);
  } catch (const nlohmann::json::parse_error& error) {
    co_return unexpected(rpc::CoreError::sdk(error.what()));
  }
  const auto content = event.is_object() ? event.find("content") : event.end();
  if (!event.is_object() || content == event.end())
    co_return std::optional<records::SharedJson>(records::SharedJson(records::JsonValue()));
  co_return std::optional<records::SharedJson>(records::SharedJson(std::move(*content)));
}

}  // namespace halvorsine::client
