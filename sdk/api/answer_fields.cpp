/*
 * Looks up typed members of a JSON answer without throwing, and words the error for an answer that
 * lacks one.
 */
#include "sdk/api/answer_fields.hpp"

#include <nlohmann/json.hpp>

namespace halvorsine::sdk::api {
namespace {

const nlohmann::json* member(const nlohmann::json& object, std::string_view key) {
  if (!object.is_object())
    return nullptr;
  const auto found = object.find(key);
  // The pointer leads into the caller's JSON value and is valid only while that value lives
  // unchanged.
  return found == object.end() ? nullptr : &*found;
}

}  // namespace

const std::string* string_field(const nlohmann::json& object, std::string_view key) {
  const auto* value = member(object, key);
  return value && value->is_string() ? value->get_ptr<const std::string*>() : nullptr;
}

std::optional<std::uint64_t> unsigned_field(const nlohmann::json& object, std::string_view key) {
  const auto* value = member(object, key);
  // The parser stores whole numbers without a minus sign as unsigned, so 3600000 is read, while -1
  // and 1.5 give none.
  if (!value || !value->is_number_unsigned())
    return std::nullopt;
  return value->get<std::uint64_t>();
}

const nlohmann::json* object_field(const nlohmann::json& object, std::string_view key) {
  const auto* value = member(object, key);
  return value && value->is_object() ? value : nullptr;
}

Error malformed_answer(std::string_view endpoint, std::string_view problem) {
  return Error::local("unexpected answer to " + std::string(endpoint) + ": " +
                      std::string(problem));
}

}  // namespace halvorsine::sdk::api
