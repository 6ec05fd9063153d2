#pragma once

#include <string_view>

namespace halvorsine::desktop {

// The content type of a file of the page, by its extension (case ignored);
// "application/octet-stream" when the extension is not one the page is made of.
std::string_view content_type_of(std::string_view path);

// Whether a request path names a route of the page rather than one of its files: any path that
// does not end in the extension of a kind of file the page is made of. Room ids and aliases in
// routes hold dots ("/r/!room:example.org"), so "has a dot" would not do.
bool is_page_route(std::string_view request_path);

}  // namespace halvorsine::desktop
