/*
 * Decodes an uploaded file from JSON, guided by the member table in its `RecordShape`.
 */
#include "core/records/uploaded_file.hpp"

#include "core/records/record_reader.hpp"

namespace halvorsine::records {

ReadResult<UploadedFile> decode_uploaded_file(JsonValue value) {
  return read_record<UploadedFile>(value);
}

}  // namespace halvorsine::records
