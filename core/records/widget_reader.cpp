/*
 * Decodes a widget through the generic record reader, instantiated for Widget.
 */
#include "core/records/widget_reader.hpp"

#include "core/records/record_reader.hpp"

namespace halvorsine::records {

ReadResult<Widget> decode_widget(JsonValue value) {
  return read_record<Widget>(value);
}

}  // namespace halvorsine::records
