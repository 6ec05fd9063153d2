/*
 * Turns an SfuConfig into text in two ways: JSON that carries the real token, and stream output
 * that hides it.
 */
#include "core/records/sfu_config.hpp"

#include <ostream>

#include "core/records/write_json.hpp"

namespace halvorsine::records {

// The jwt goes out in full here, so this JSON must not end up in a log.
void write_json(JsonWriter& writer, const SfuConfig& config) {
  writer.begin_object();
  write_member(writer, "serviceUrl", config.service_url);
  write_member(writer, "url", config.url);
  write_member(writer, "jwt", config.jwt);
  write_member(writer, "identity", config.identity);
  write_member(writer, "alias", config.alias);
  writer.end_object();
}

// The jwt member is never read here, so the output looks the same whether or not a token is set.
std::ostream& operator<<(std::ostream& out, const SfuConfig& config) {
  return out << "SfuConfig{serviceUrl=" << config.service_url << ", url=" << config.url
             << ", jwt=<redacted>, identity=" << config.identity << ", alias=" << config.alias
             << '}';
}

}  // namespace halvorsine::records
