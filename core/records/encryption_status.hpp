#pragma once

#include <array>
#include <string_view>

#include "core/records/json_writer.hpp"

namespace halvorsine::records {

// The state of the account's recovery (secret storage and key backup).
enum class RecoveryState { kUnknown, kEnabled, kDisabled, kIncomplete };

inline constexpr std::array<std::string_view, 4> kRecoveryStateNames = {"unknown", "enabled",
                                                                        "disabled", "incomplete"};

// The account's encryption status.
struct EncryptionStatus {
  RecoveryState recovery = RecoveryState::kUnknown;
  // This device is verified by the account's own identity.
  bool device_verified = false;
  bool backup_enabled = false;
  bool cross_signing_complete = false;
};

void write_json(JsonWriter& writer, RecoveryState state);
void write_json(JsonWriter& writer, const EncryptionStatus& status);

}  // namespace halvorsine::records
