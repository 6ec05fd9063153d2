/*
 * Looks up members of parsed JSON and turns every failure, be it a missing member, a wrong type or
 * a bad pointer, into none, so callers can read untyped events without handling exceptions.
 */
#include "sdk/timeline/json_fields.hpp"

#include <nlohmann/json.hpp>

namespace halvorsine::sdk::timeline {

const nlohmann::json* member_of(const nlohmann::json& object, std::string_view key) {
  if (!object.is_object())
    return nullptr;
  const auto found = object.find(key);
  return found == object.end() ? nullptr : &*found;
}

const nlohmann::json* value_at(const nlohmann::json& value, std::string_view pointer) {
  // Building the pointer throws on malformed syntax, such as a path without its leading slash, so
  // it sits inside the try as well.
  try {
    const nlohmann::json::json_pointer path{std::string(pointer)};
    return value.contains(path) ? &value.at(path) : nullptr;
  } catch (const nlohmann::json::exception&) {
    return nullptr;
  }
}

std::optional<std::string> string_member(const nlohmann::json& object, std::string_view key) {
  const auto* found = member_of(object, key);
  if (!found || !found->is_string())
    return std::nullopt;
  return found->get<std::string>();
}

std::optional<std::string> string_at(const nlohmann::json& value, std::string_view pointer) {
  const auto* found = value_at(value, pointer);
  if (!found || !found->is_string())
    return std::nullopt;
  return found->get<std::string>();
}

std::optional<std::uint64_t> unsigned_member(const nlohmann::json& object, std::string_view key) {
  const auto* found = member_of(object, key);
  if (!found)
    return std::nullopt;
  if (found->is_number_unsigned())
    return found->get<std::uint64_t>();
  // A value built from a signed integer is not stored as unsigned: 5 is still accepted here, while
  // -1 gives none.
  if (found->is_number_integer() && found->get<std::int64_t>() >= 0)
    return static_cast<std::uint64_t>(found->get<std::int64_t>());
  return std::nullopt;
}

}  // namespace halvorsine::sdk::timeline
