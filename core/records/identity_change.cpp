/*
 * Serializes a change of identity state as a user id and a state name.
 */
#include "core/records/identity_change.hpp"

#include "core/records/write_json.hpp"

namespace halvorsine::records {

// Names pair with enumerators by position, so `kPinViolation`, the third, pairs with
// "pinViolation".
void write_json(JsonWriter& writer, IdentityState state) {
  write_enum_name(writer, kIdentityStateNames, state);
}

void write_json(JsonWriter& writer, const IdentityChange& change) {
  writer.begin_object();
  write_member(writer, "userId", change.user_id);
  write_member(writer, "state", change.state);
  writer.end_object();
}

}  // namespace halvorsine::records
