#pragma once

#include "core/records/json_writer.hpp"

namespace halvorsine::records {

// The signed-in user's trust in another user's identity.
struct UserTrust {
  // The user has a cross-signing identity.
  bool has_identity = false;
  // The signed-in user has verified it.
  bool verified = false;
  // An identity that was verified has changed since.
  bool verification_violation = false;
};

void write_json(JsonWriter& writer, const UserTrust& trust);

}  // namespace halvorsine::records
