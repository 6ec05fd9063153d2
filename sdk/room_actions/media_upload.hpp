#pragma once

#include <boost/asio/awaitable.hpp>
#include <string>

#include "sdk/client/client.hpp"
#include "sdk/error.hpp"
#include "sdk/expected.hpp"

namespace halvorsine::sdk::room_actions {

// POST /_matrix/media/v3/upload of the bytes, unencrypted, with the MIME type as the content
// type; answers the `content_uri`.
boost::asio::awaitable<Expected<std::string, Error>> upload_media(const client::Client& client,
                                                                  std::string bytes,
                                                                  std::string mime_type);

}  // namespace halvorsine::sdk::room_actions
