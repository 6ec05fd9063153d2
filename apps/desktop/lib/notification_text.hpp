#pragma once

#include <string>
#include <string_view>

namespace halvorsine::desktop {

// A notification's text (a sender, a room name, a message: remote-controlled) made safe for
// notification servers that read markup: "&", "<" and ">" become entities, the rest stays.
std::string notification_plain_text(std::string_view text);

}  // namespace halvorsine::desktop
