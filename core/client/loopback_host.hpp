#pragma once

#include <boost/url/url_view.hpp>

namespace halvorsine::client {

// Whether the URL's host is this machine's own loopback address (127.0.0.1, ::1, localhost),
// where tests run the pages and services that the program would otherwise reach over https.
bool is_loopback_host(boost::urls::url_view url);

}  // namespace halvorsine::client
