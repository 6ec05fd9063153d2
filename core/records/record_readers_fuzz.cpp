// libFuzzer target: every parameter reader over arbitrary JSON, inside a call with
// attachments and outside any call. Readers must never crash, throw or fail without a text.

#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <vector>

#include "core/records/app_info.hpp"
#include "core/records/attachment_options.hpp"
#include "core/records/attachment_thumbnail.hpp"
#include "core/records/blob_source.hpp"
#include "core/records/create_room_options.hpp"
#include "core/records/mention_rule.hpp"
#include "core/records/mentions_input.hpp"
#include "core/records/message_kind.hpp"
#include "core/records/notification_mode_reader.hpp"
#include "core/records/presence_reader.hpp"
#include "core/records/room_filter.hpp"
#include "core/records/room_kind.hpp"
#include "core/records/session_reader.hpp"
#include "core/records/store_config.hpp"
#include "core/records/timeline_kind.hpp"
#include "core/records/uia_auth.hpp"
#include "core/records/uploaded_file.hpp"
#include "core/records/uploaded_thumbnail.hpp"
#include "core/records/widget_reader.hpp"

namespace halvorsine::records {
namespace {

template <class Result>
void check(const Result& result) {
  if (!result && result.error().empty())
    __builtin_trap();
}

template <class Decode>
void run(Decode decode, const JsonValue& value) {
  check(decode(value));
  // Read again as the element of an array and as a member of an object, so that the
  // nested paths (and the readers' handling of their own kinds there) are reached too.
  if (value.is_array() && !value.empty())
    check(decode(value.front()));
  if (value.is_object() && !value.empty())
    check(decode(value.begin().value()));
}

void run_every_reader(const JsonValue& value) {
  run(decode_app_info, value);
  run(decode_store_config, value);
  run(decode_session, value);
  run(decode_room_filter, value);
  run(decode_create_room_options, value);
  run(decode_widget, value);
  run(decode_mentions_input, value);
  run(decode_attachment_options, value);
  run(decode_attachment_thumbnail, value);
  run(decode_uploaded_file, value);
  run(decode_uploaded_thumbnail, value);
  run(decode_room_kind, value);
  run(decode_presence, value);
  run(decode_mention_rule, value);
  run(decode_notification_mode, value);
  run(decode_message_kind, value);
  run(decode_timeline_kind, value);
  run(decode_uia_auth, value);
  JsonValue copy = value;
  check(read_bytes_member(copy));
}

}  // namespace
}  // namespace halvorsine::records

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace halvorsine::records;
  const JsonValue value = JsonValue::parse(data, data + size, nullptr, /*allow_exceptions=*/false);
  if (value.is_discarded())
    return 0;

  run_every_reader(value);

  // Inside a call that carries two attachments, each of which can be taken once.
  std::vector<std::optional<Blob>> attachments = {Blob{1, 2, 3}, Blob{}};
  BlobSourceScope scope([&](std::uint64_t index) -> std::optional<Blob> {
    if (index >= attachments.size())
      return std::nullopt;
    auto taken = std::move(attachments[index]);
    attachments[index].reset();
    return taken;
  });
  run_every_reader(value);
  return 0;
}
