/*
 * Writes the registration state as one JSON object, with flows and terms as arrays of string
 * arrays.
 */
#include "core/records/registration_info.hpp"

#include "core/records/write_json.hpp"

namespace halvorsine::records {

void write_json(JsonWriter& writer, const RegistrationInfo& info) {
  writer.begin_object();
  write_member(writer, "enabled", info.enabled);
  write_member(writer, "flows", info.flows);
  write_member(writer, "terms", info.terms);
  writer.end_object();
}

}  // namespace halvorsine::records
