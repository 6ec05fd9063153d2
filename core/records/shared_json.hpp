#pragma once

#include <memory>

#include "core/records/json_value.hpp"
#include "core/records/json_writer.hpp"

namespace halvorsine::records {

// A JSON value carried by a record unchanged: event contents, widget data, power levels.
//
// Record headers see only the forward declaration of the JSON library, where a JSON value is
// an incomplete type, so the value lives behind a pointer to a document that never changes:
// copying a record shares the document, and no copy can alter what another one holds.
// A default-made value is the JSON null. A record member that may be absent is a
// `std::optional<SharedJson>`; a present `SharedJson` holding null is the JSON null itself.
class SharedJson {
 public:
  SharedJson() = default;
  // Implicit, so that a record member can be given a parsed value directly.
  SharedJson(JsonValue value);  // NOLINT(google-explicit-constructor)

  const JsonValue& get() const;
  const JsonValue& operator*() const { return get(); }
  const JsonValue* operator->() const { return &get(); }

  // Compares the values, not the documents' addresses.
  friend bool operator==(const SharedJson& a, const SharedJson& b);

 private:
  // Null stands for the JSON null, so a default-made value allocates nothing.
  std::shared_ptr<const JsonValue> value_;
};

void write_json(JsonWriter& writer, const SharedJson& value);

}  // namespace halvorsine::records
