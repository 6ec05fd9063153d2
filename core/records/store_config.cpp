/*
 * Reads a StoreConfig from JSON through its RecordShape, and prints one without revealing the
 * passphrase.
 */
#include "core/records/store_config.hpp"

#include <ostream>

#include "core/records/record_reader.hpp"

namespace halvorsine::records {

// The shape decides what may be missing: location is required, the other two members have
// defaults.
ReadResult<StoreConfig> decode_store_config(JsonValue value) {
  return read_record<StoreConfig>(value);
}

// Tests whether a passphrase is present, never what it contains.
std::ostream& operator<<(std::ostream& out, const StoreConfig& config) {
  return out << "StoreConfig{location: \"" << config.location
             << "\", passphrase: " << (config.passphrase ? "<redacted>" : "none")
             << ", excludeInsecureDevices: " << (config.exclude_insecure_devices ? "true" : "false")
             << "}";
}

}  // namespace halvorsine::records
