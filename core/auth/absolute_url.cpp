/*
 * Parses with the grammar that demands a scheme, then copies the result into a URL that owns its
 * text, since the parsed view refers to the caller's characters.
 */
#include "core/auth/absolute_url.hpp"

#include <boost/url/parse.hpp>
#include <string>

namespace halvorsine::auth {

Expected<boost::urls::url, rpc::CoreError> parse_absolute_url(std::string_view text) {
  auto parsed = boost::urls::parse_uri(text);
  if (!parsed)
    return unexpected(rpc::CoreError::invalid_id("url: " + parsed.error().message()));
  return boost::urls::url(*parsed);
}

}  // namespace halvorsine::auth
