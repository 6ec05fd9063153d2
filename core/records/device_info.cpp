/*
 * Serializes one device as a single JSON object.
 */
#include "core/records/device_info.hpp"

#include "core/records/write_json.hpp"

namespace halvorsine::records {

// The quoted names are the keys that readers of the JSON see. They are spelled apart from the C++
// fields, so renaming a field leaves the output unchanged, while editing a string changes the
// format.
void write_json(JsonWriter& writer, const DeviceInfo& device) {
  writer.begin_object();
  write_member(writer, "deviceId", device.device_id);
  write_member(writer, "displayName", device.display_name);
  write_member(writer, "lastSeenIp", device.last_seen_ip);
  write_member(writer, "lastSeenTs", device.last_seen_ts);
  write_member(writer, "isCurrent", device.is_current);
  write_member(writer, "isVerified", device.is_verified);
  write_member(writer, "crossSignedByOwner", device.cross_signed_by_owner);
  writer.end_object();
}

}  // namespace halvorsine::records
