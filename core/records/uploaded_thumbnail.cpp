/*
 * Hands a JSON value to the generic record reader, instantiated for the thumbnail type.
 */
#include "core/records/uploaded_thumbnail.hpp"

#include "core/records/record_reader.hpp"

namespace halvorsine::records {

ReadResult<UploadedThumbnail> decode_uploaded_thumbnail(JsonValue value) {
  return read_record<UploadedThumbnail>(value);
}

}  // namespace halvorsine::records
