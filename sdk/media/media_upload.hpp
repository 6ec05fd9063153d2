#pragma once

#include <boost/asio/awaitable.hpp>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "sdk/error.hpp"
#include "sdk/expected.hpp"

namespace halvorsine::sdk::client {
class Client;
}

namespace halvorsine::sdk::media {

// `text` when it reads as a MIME type ("type/subtype", each a token, then optional parameters
// without control characters), else "application/octet-stream".
std::string content_type_or_default(std::string_view text);

// Uploads `bytes` as they are to the homeserver's media repository with the content type
// (see `content_type_or_default`); answers the content URI the server gave them.
boost::asio::awaitable<Expected<std::string, Error>> upload_media(client::Client& client,
                                                                  std::vector<std::uint8_t> bytes,
                                                                  std::string_view mime_type);

}  // namespace halvorsine::sdk::media
