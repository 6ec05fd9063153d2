/*
 * Serializes the encryption status as one object in which the recovery state appears as a name,
 * not a number.
 */
#include "core/records/encryption_status.hpp"

#include "core/records/write_json.hpp"

namespace halvorsine::records {

// The name table lists its entries in enumerator order: `kIncomplete`, the fourth enumerator,
// pairs with "incomplete", the fourth name.
void write_json(JsonWriter& writer, RecoveryState state) {
  write_enum_name(writer, kRecoveryStateNames, state);
}

void write_json(JsonWriter& writer, const EncryptionStatus& status) {
  writer.begin_object();
  write_member(writer, "recovery", status.recovery);
  write_member(writer, "deviceVerified", status.device_verified);
  write_member(writer, "backupEnabled", status.backup_enabled);
  write_member(writer, "crossSigningComplete", status.cross_signing_complete);
  writer.end_object();
}

}  // namespace halvorsine::records
