/*
 * Writes a QR sign-in step as a union tagged under "type": write_tagged_union gets the variant
 * held and a callback that adds its members through the write_members overloads.
 */
#include "core/records/qr_login_status.hpp"

#include "core/records/write_json.hpp"

namespace halvorsine::records {
namespace {

void write_members(JsonWriter& writer, const QrLoginStatus::ShowQr& show) {
  write_member(writer, "data", show.data);
}

void write_members(JsonWriter& writer, const QrLoginStatus::ShowCheckCode& show) {
  write_member(writer, "code", show.code);
}

void write_members(JsonWriter& writer, const QrLoginStatus::WaitingForApproval& waiting) {
  // The one key of this record family that keeps its underscore on the wire.
  write_member(writer, "user_code", waiting.user_code);
}

void write_members(JsonWriter& writer, const QrLoginStatus::ApproveInBrowser& approve) {
  write_member(writer, "url", approve.url);
}

}  // namespace

// The generic lambda picks the overload by the variant's static type, so a new variant with
// members needs its own write_members above.
void write_json(JsonWriter& writer, const QrLoginStatus& status) {
  write_tagged_union(writer, "type", status.value,
                     [&](const auto& variant) { write_members(writer, variant); });
}

}  // namespace halvorsine::records
