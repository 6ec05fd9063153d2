/*
 * Parses content URIs by cutting what follows the scheme at the first slash and checking both
 * sides. The result keeps the text and the slash's position, from which its accessors cut the
 * parts again.
 */
#include "sdk/ids/mxc_uri.hpp"

#include <algorithm>

#include "sdk/ids/server_name.hpp"

namespace halvorsine::sdk::ids {
namespace {

bool is_media_id_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
         c == '-';
}

}  // namespace

Expected<MxcUri, std::string> parse_mxc_uri(std::string_view text) {
  if (!text.starts_with(MxcUri::kScheme))
    return unexpected(std::string("missing 'mxc://'"));
  const std::string_view rest = text.substr(MxcUri::kScheme.size());
  // With the first slash as the cut, a second one falls into the media id and is rejected there.
  const std::size_t slash = rest.find('/');
  if (slash == std::string_view::npos)
    return unexpected(std::string("missing media id"));
  if (auto server = parse_server_name(rest.substr(0, slash)); !server) {
    return unexpected(std::move(server.error()));
  }
  const std::string_view media_id = rest.substr(slash + 1);
  if (media_id.empty())
    return unexpected(std::string("missing media id"));
  if (!std::all_of(media_id.begin(), media_id.end(), is_media_id_char)) {
    return unexpected(std::string("invalid character in media id"));
  }
  return MxcUri(std::string(text), MxcUri::kScheme.size() + slash);
}

}  // namespace halvorsine::sdk::ids
