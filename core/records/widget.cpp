/*
 * Writes a widget as one JSON object under the same key names that RecordShape<Widget> uses for
 * reading. A key renamed here must be renamed there too, or a widget handed back no longer
 * decodes.
 */
#include "core/records/widget.hpp"

#include "core/records/write_json.hpp"

namespace halvorsine::records {

void write_json(JsonWriter& writer, const Widget& widget) {
  writer.begin_object();
  write_member(writer, "id", widget.id);
  write_member(writer, "kind", widget.kind);
  write_member(writer, "name", widget.name);
  write_member(writer, "url", widget.url);
  write_member(writer, "creator", widget.creator);
  write_member(writer, "data", widget.data);
  writer.end_object();
}

}  // namespace halvorsine::records
