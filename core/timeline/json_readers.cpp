/*
 * Looks up values in parsed JSON by JSON Pointer and converts them to strings, unsigned integers
 * and flags. json_value_at turns JSON library exceptions into a null pointer, and
 * json_value_as_u64 takes a pointer so that a failed lookup can be passed straight in.
 */
#include "core/timeline/json_readers.hpp"

#include <nlohmann/json.hpp>

namespace halvorsine::timeline {

const records::JsonValue* json_value_at(const records::JsonValue& value, std::string_view pointer) {
  try {
    // Building the path throws when a non-empty pointer lacks its leading slash, so it has to stay
    // inside the try.
    const records::JsonValue::json_pointer path{std::string(pointer)};
    // The result points into value, so it is valid only while that value is alive and unchanged.
    return value.contains(path) ? &value.at(path) : nullptr;
  } catch (const nlohmann::json::exception&) {
    return nullptr;
  }
}

std::optional<std::string> json_string_at(const records::JsonValue& value,
                                          std::string_view pointer) {
  const auto* found = json_value_at(value, pointer);
  if (!found || !found->is_string())
    return std::nullopt;
  return found->get<std::string>();
}

std::optional<std::string> raw_room_id_of(const records::JsonValue& value) {
  return json_string_at(value, "/room_id");
}

std::optional<std::uint64_t> json_value_as_u64(const records::JsonValue* value) {
  if (!value)
    return std::nullopt;
  if (value->is_number_unsigned())
    return value->get<std::uint64_t>();
  // Integers built from a signed C++ type, such as JsonValue(42), are stored as signed, so they
  // miss the test above and are accepted here.
  if (value->is_number_integer() && value->get<std::int64_t>() >= 0)
    return static_cast<std::uint64_t>(value->get<std::int64_t>());
  return std::nullopt;
}

std::optional<bool> json_flag_at(const records::JsonValue& value, std::string_view pointer) {
  const auto* found = json_value_at(value, pointer);
  if (!found)
    return std::nullopt;
  if (found->is_boolean())
    return found->get<bool>();
  if (found->is_string() && found->get<std::string>() == "true")
    return true;
  return std::nullopt;
}

}  // namespace halvorsine::timeline
