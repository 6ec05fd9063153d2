/*
 * Decodes a JSON value into a `TimelineKind`, leaving the choice of alternative to the shared
 * union reader.
 */
#include "core/records/timeline_kind.hpp"

#include "core/records/record_reader.hpp"

namespace halvorsine::records {

ReadResult<TimelineKind> decode_timeline_kind(JsonValue value) {
  return read_tagged_union<TimelineKind>(value);
}

}  // namespace halvorsine::records
