#pragma once

#include <boost/asio/awaitable.hpp>
#include <optional>
#include <string>

#include "core/records/json_value.hpp"
#include "core/records/url_preview.hpp"
#include "core/rpc/core_error.hpp"
#include "sdk/expected.hpp"

namespace halvorsine::client {
struct ClientState;
}

// Link previews: the homeserver fetches the page and answers its Open Graph data; the core
// never contacts the linked site, and passes on only images the server stored as Matrix content.
namespace halvorsine::timeline {

// The preview of `url` from the server's answer; none when it has no title, no description and
// no `mxc://` image (a site name or an image size alone makes no preview).
std::optional<records::UrlPreview> url_preview_from_answer(const std::string& url,
                                                           const records::JsonValue& answer);

// Asks the homeserver for its preview of `url`, unchanged and without a timestamp.
boost::asio::awaitable<Expected<std::optional<records::UrlPreview>, rpc::CoreError>>
fetch_url_preview(const client::ClientState& state, const std::string& url);

}  // namespace halvorsine::timeline
