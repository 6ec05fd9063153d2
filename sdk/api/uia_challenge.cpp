/*
 * Recognises a demand for user-interactive authentication in a failed request by parsing the
 * error's body. `challenge_body` finds the body of a 401 in either form of error response, and
 * `uia_challenge` reads it. A malformed flow list means no challenge at all, while an unusable
 * `session`, `completed` or `params` is merely left empty.
 */
#include "sdk/api/uia_challenge.hpp"

#include <nlohmann/json.hpp>

namespace halvorsine::sdk::api {
namespace {

constexpr unsigned kUnauthorized = 401;

// The result points into `error` and must not outlive it.
const std::string* challenge_body(const Error& error) {
  if (const auto* matrix = error.matrix_error()) {
    return matrix->status == kUnauthorized ? &matrix->body : nullptr;
  }
  if (const auto* other = std::get_if<OtherErrorResponse>(&error.kind())) {
    return other->status == kUnauthorized ? &other->body : nullptr;
  }
  return nullptr;
}

// One element that is no text spoils the whole list: ["a", 1] gives none, whereas [] gives an
// empty list.
std::optional<std::vector<std::string>> string_list(const nlohmann::json& value) {
  if (!value.is_array())
    return std::nullopt;
  std::vector<std::string> list;
  for (const auto& item : value) {
    if (!item.is_string())
      return std::nullopt;
    list.push_back(item.get<std::string>());
  }
  return list;
}

}  // namespace

std::optional<UiaChallenge> uia_challenge(const Error& error) {
  const std::string* body = challenge_body(error);
  if (body == nullptr)
    return std::nullopt;
  // With exceptions off, text that is not JSON gives a discarded value, which fails the object
  // check below.
  const auto json = nlohmann::json::parse(*body, nullptr, /*allow_exceptions=*/false);
  if (!json.is_object())
    return std::nullopt;
  const auto flows = json.find("flows");
  if (flows == json.end() || !flows->is_array())
    return std::nullopt;

  UiaChallenge challenge;
  for (const auto& flow : *flows) {
    if (!flow.is_object() || !flow.contains("stages"))
      return std::nullopt;
    auto stages = string_list(flow.at("stages"));
    if (!stages)
      return std::nullopt;
    challenge.flows.push_back({std::move(*stages)});
  }
  if (const auto session = json.find("session"); session != json.end() && session->is_string()) {
    challenge.session = session->get<std::string>();
  }
  if (const auto completed = json.find("completed"); completed != json.end()) {
    challenge.completed = string_list(*completed).value_or(std::vector<std::string>{});
  }
  if (const auto params = json.find("params"); params != json.end() && params->is_object()) {
    challenge.params_json = params->dump();
  }
  return challenge;
}

}  // namespace halvorsine::sdk::api
