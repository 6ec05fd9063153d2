/*
 * Writes a third-party id as a flat JSON object.
 */
#include "core/records/third_party_id.hpp"

#include "core/records/write_json.hpp"

namespace halvorsine::records {

// The validation time goes out as a number of milliseconds, so readers need full 64-bit range.
void write_json(JsonWriter& writer, const ThirdPartyId& id) {
  writer.begin_object();
  write_member(writer, "medium", id.medium);
  write_member(writer, "address", id.address);
  write_member(writer, "validatedAt", id.validated_at);
  writer.end_object();
}

}  // namespace halvorsine::records
