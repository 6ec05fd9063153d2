/*
 * Decodes a JSON value into AttachmentOptions, using the member table in its RecordShape.
 */
#include "core/records/attachment_options.hpp"

#include "core/records/record_reader.hpp"

namespace halvorsine::records {

ReadResult<AttachmentOptions> decode_attachment_options(JsonValue value) {
  return read_record<AttachmentOptions>(value);
}

}  // namespace halvorsine::records
