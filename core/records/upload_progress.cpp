/*
 * Writes the two byte counts of an upload as given, without comparing or limiting them.
 */
#include "core/records/upload_progress.hpp"

#include "core/records/write_json.hpp"

namespace halvorsine::records {

void write_json(JsonWriter& writer, const UploadProgress& progress) {
  writer.begin_object();
  write_member(writer, "current", progress.current);
  write_member(writer, "total", progress.total);
  writer.end_object();
}

}  // namespace halvorsine::records
