/*
 * Writes a homeserver's address and sign-in methods as a JSON object, with its single-sign-on
 * providers nested inside.
 */
#include "core/records/server_info.hpp"

#include "core/records/write_json.hpp"

namespace halvorsine::records {

void write_json(JsonWriter& writer, const IdentityProvider& provider) {
  writer.begin_object();
  write_member(writer, "id", provider.id);
  write_member(writer, "name", provider.name);
  write_member(writer, "icon", provider.icon);
  writer.end_object();
}

void write_json(JsonWriter& writer, const ServerInfo& info) {
  writer.begin_object();
  write_member(writer, "homeserverUrl", info.homeserver_url);
  write_member(writer, "oauth", info.oauth);
  write_member(writer, "password", info.password);
  // Each provider goes through the overload above, so a change to its keys also changes this
  // output.
  write_member(writer, "sso", info.sso);
  write_member(writer, "qrLogin", info.qr_login);
  writer.end_object();
}

}  // namespace halvorsine::records
