#pragma once

#include <boost/url/url.hpp>
#include <string_view>

#include "core/rpc/core_error.hpp"
#include "sdk/expected.hpp"

namespace halvorsine::auth {

// `text` read as an absolute URL (a scheme is required; a fragment may follow). Otherwise
// `invalidId` with "url: " and the URL parser's description.
Expected<boost::urls::url, rpc::CoreError> parse_absolute_url(std::string_view text);

}  // namespace halvorsine::auth
