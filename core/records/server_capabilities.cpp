/*
 * Writes two independent records about a homeserver as JSON objects: what the user may do there,
 * and which API versions and unstable features it advertises.
 */
#include "core/records/server_capabilities.hpp"

#include "core/records/write_json.hpp"

namespace halvorsine::records {

void write_json(JsonWriter& writer, const ServerCapabilities& capabilities) {
  writer.begin_object();
  write_member(writer, "defaultRoomVersion", capabilities.default_room_version);
  write_member(writer, "roomVersions", capabilities.room_versions);
  write_member(writer, "changePassword", capabilities.change_password);
  write_member(writer, "change3pid", capabilities.change_3pid);
  // Absent means that the server stated no limit, which is not a limit of zero bytes.
  write_member(writer, "uploadSize", capabilities.upload_size);
  writer.end_object();
}

void write_json(JsonWriter& writer, const ServerFeatures& features) {
  writer.begin_object();
  write_member(writer, "versions", features.versions);
  write_member(writer, "unstableFeatures", features.unstable_features);
  writer.end_object();
}

}  // namespace halvorsine::records
