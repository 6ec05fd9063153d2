/*
 * Decodes a JSON value into an AppInfo through the generic record reader.
 */
#include "core/records/app_info.hpp"

#include "core/records/record_reader.hpp"

namespace halvorsine::records {

ReadResult<AppInfo> decode_app_info(JsonValue value) {
  return read_record<AppInfo>(value);
}

}  // namespace halvorsine::records
