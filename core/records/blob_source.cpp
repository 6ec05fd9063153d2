/*
 * Turns a JSON value into bytes, either by taking a numbered attachment from this thread's source
 * or by converting an inline array. The reference form is tried first; an object without a usable
 * index falls through to the array form and fails there, so {"$bytes":-1} gives the no-variant
 * error and not a missing blob. BlobSourceScope installs its taker by pointer and restores the
 * earlier one, so scopes must end in reverse order on the thread that opened them.
 */
#include "core/records/blob_source.hpp"

#include <nlohmann/json.hpp>
#include <string>
#include <utility>

namespace halvorsine::records {
namespace {

// Points at the take_ member of the innermost live scope, so that scope must stay in place.
thread_local const BlobTaker* current_source = nullptr;

constexpr std::string_view kNoVariantMatched =
    "data did not match any variant of untagged enum Wire";

// The attachment index of a reference, or nothing when `value` is not a reference.
std::optional<std::uint64_t> attachment_index(const JsonValue& value) {
  if (!value.is_object())
    return std::nullopt;
  const auto& object = value.get_ref<const JsonValue::object_t&>();
  const auto found = object.find("$bytes");
  if (found == object.end())
    return std::nullopt;
  const JsonValue& index = found->second;
  if (index.is_number_unsigned())
    return index.get<std::uint64_t>();
  // A non-negative number can also be stored as signed, for instance when the value was built from
  // an int.
  if (index.is_number_integer() && index.get<std::int64_t>() >= 0) {
    return static_cast<std::uint64_t>(index.get<std::int64_t>());
  }
  return std::nullopt;
}

std::optional<Blob> inline_bytes(const JsonValue& value) {
  if (!value.is_array())
    return std::nullopt;
  Blob bytes;
  bytes.reserve(value.size());
  for (const JsonValue& element : value) {
    if (!element.is_number_integer())
      return std::nullopt;
    // Unsigned values are compared as they are, since a huge one could turn negative as int64_t.
    const bool in_range = element.is_number_unsigned() ? element.get<std::uint64_t>() <= 255
                                                       : element.get<std::int64_t>() >= 0 &&
                                                             element.get<std::int64_t>() <= 255;
    if (!in_range)
      return std::nullopt;
    bytes.push_back(static_cast<std::uint8_t>(element.get<std::uint64_t>()));
  }
  return bytes;
}

}  // namespace

BlobSourceScope::BlobSourceScope(BlobTaker take)
    : take_(std::move(take)), previous_(current_source) {
  current_source = &take_;
}

BlobSourceScope::~BlobSourceScope() {
  current_source = previous_;
}

ReadResult<Blob> read_bytes_member(JsonValue& value) {
  if (const auto index = attachment_index(value)) {
    std::optional<Blob> taken;
    // Calling an empty std::function would throw, so it counts as no source.
    if (current_source != nullptr && *current_source)
      taken = (*current_source)(*index);
    if (!taken)
      return ReadFailure{"missing blob " + std::to_string(*index)};
    return std::move(*taken);
  }
  if (auto bytes = inline_bytes(value))
    return std::move(*bytes);
  return ReadFailure{std::string(kNoVariantMatched)};
}

}  // namespace halvorsine::records
