/*
 * Writes the three trust flags as JSON booleans, each as stored: none is derived from or checked
 * against another.
 */
#include "core/records/user_trust.hpp"

#include "core/records/write_json.hpp"

namespace halvorsine::records {

void write_json(JsonWriter& writer, const UserTrust& trust) {
  writer.begin_object();
  write_member(writer, "hasIdentity", trust.has_identity);
  write_member(writer, "verified", trust.verified);
  write_member(writer, "verificationViolation", trust.verification_violation);
  writer.end_object();
}

}  // namespace halvorsine::records
