/*
 * Decodes a JSON value into an AttachmentThumbnail, whose data member is read by
 * read_bytes_member.
 */
#include "core/records/attachment_thumbnail.hpp"

#include "core/records/record_reader.hpp"

namespace halvorsine::records {

ReadResult<AttachmentThumbnail> decode_attachment_thumbnail(JsonValue value) {
  return read_record<AttachmentThumbnail>(value);
}

}  // namespace halvorsine::records
