/*
 * Writes the outcome of an operation as a JSON object tagged under `status`.
 */
#include "core/records/uia_outcome.hpp"

#include "core/records/write_json.hpp"

namespace halvorsine::records {
namespace {

void write_members(JsonWriter& writer, const UiaOutcome::AuthRequired& required) {
  write_member(writer, "session", required.session);
  write_member(writer, "flows", required.flows);
  write_member(writer, "ssoUrl", required.sso_url);
}

}  // namespace

void write_json(JsonWriter& writer, const UiaOutcome& outcome) {
  // The generic lambda lets overload resolution choose `write_members` by the type of the
  // alternative that is held.
  write_tagged_union(writer, "status", outcome.value,
                     [&](const auto& variant) { write_members(writer, variant); });
}

}  // namespace halvorsine::records
