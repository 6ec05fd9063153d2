#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

typedef struct _WebKitURISchemeRequest WebKitURISchemeRequest;

namespace halvorsine::desktop {

// Finishes a custom-scheme request with a status, a content type and a body. Main thread only.
void finish_scheme_request(WebKitURISchemeRequest* request, unsigned status,
                           std::string_view content_type, std::vector<std::uint8_t> body,
                           bool frame_only_by_own_origin = false);

// The same for a body that lives as long as the process (a file of the page compiled into the
// executable): it is handed to WebKit as it is, without a copy.
void finish_scheme_request_static(WebKitURISchemeRequest* request, unsigned status,
                                  std::string_view content_type, std::string_view body,
                                  bool frame_only_by_own_origin = false);

}  // namespace halvorsine::desktop
