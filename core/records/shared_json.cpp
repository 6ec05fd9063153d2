/*
 * Holds a JSON value behind a shared pointer and makes a null pointer read, compare and write as
 * the JSON null.
 */
#include "core/records/shared_json.hpp"

#include <nlohmann/json.hpp>
#include <utility>

namespace halvorsine::records {

// A JSON null is dropped rather than stored, so it ends in the same state as a default-made value.
SharedJson::SharedJson(JsonValue value)
    : value_(value.is_null() ? nullptr : std::make_shared<const JsonValue>(std::move(value))) {}

// The null is static so that the returned reference stays valid after the call.
const JsonValue& SharedJson::get() const {
  static const JsonValue kNull;
  return value_ ? *value_ : kNull;
}

// Equal pointers, two null ones included, settle the answer without walking the documents.
bool operator==(const SharedJson& a, const SharedJson& b) {
  return a.value_ == b.value_ || a.get() == b.get();
}

void write_json(JsonWriter& writer, const SharedJson& value) {
  writer.json(value.get());
}

}  // namespace halvorsine::records
