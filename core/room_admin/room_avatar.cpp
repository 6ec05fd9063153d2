/*
 * Setting a picture runs in a fixed order: check the MIME type, find the room, check membership,
 * upload, then send the state event that points to the upload. The upload comes late so that a
 * refusal by the earlier checks costs no transfer, and it must precede the event, which needs the
 * returned URI. Clearing sends an event with empty content through the shared state writer.
 */
#include "core/room_admin/room_avatar.hpp"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <string_view>

#include "core/client/find_room.hpp"
#include "core/room_admin/state_writer.hpp"
#include "core/rpc/error_conversion.hpp"
#include "sdk/media/media_upload.hpp"
#include "sdk/room_actions/room_action_errors.hpp"
#include "sdk/room_actions/room_reads.hpp"
#include "sdk/room_actions/room_state_actions.hpp"

namespace halvorsine::room_admin {
namespace {

using boost::asio::awaitable;

// Accepts printable ASCII without spaces or the listed separators; empty text and bytes above 126
// are refused.
bool is_token(std::string_view text) {
  static constexpr std::string_view kSpecials = "()<>@,;:\\\"/[]?={} \t";
  return !text.empty() && std::all_of(text.begin(), text.end(), [](unsigned char c) {
    return c > 32 && c < 127 && kSpecials.find(static_cast<char>(c)) == std::string_view::npos;
  });
}

}  // namespace

bool is_mime_type(const std::string& text) {
  const std::string_view whole = text;
  // Parameters are cut off unchecked: `image/png ; q=1` leaves `image/png `, whose subtype is then
  // trimmed to `png`. `a/b/c` fails because its subtype `b/c` holds a slash, and `image/` because
  // its subtype is empty.
  const auto essence = whole.substr(0, whole.find(';'));
  const auto slash = essence.find('/');
  if (slash == std::string_view::npos)
    return false;
  auto subtype = essence.substr(slash + 1);
  while (!subtype.empty() && (subtype.back() == ' ' || subtype.back() == '\t'))
    subtype.remove_suffix(1);
  return is_token(essence.substr(0, slash)) && is_token(subtype);
}

awaitable<rooms::CoreResult> set_room_avatar(std::shared_ptr<sdk::client::Client> client,
                                             std::string room_id, std::vector<std::uint8_t> image,
                                             std::string mime_type) {
  if (!is_mime_type(mime_type))
    co_return unexpected(rpc::CoreError::invalid_id("unknown image type"));
  auto room = client::find_room(*client, room_id);
  if (!room)
    co_return unexpected(std::move(room.error()));
  auto info = sdk::room_actions::room_info_of(*client, **room);
  if (!info)
    co_return unexpected(rpc::core_error_from_sdk(info.error()));
  if (info->membership != sdk::rooms::Membership::join)
    co_return unexpected(
        rpc::core_error_from_sdk(sdk::room_actions::wrong_room_state("Joined", info->membership)));
  // `mime_type` is not moved, as the event below needs it too.
  auto uri = co_await sdk::media::upload_media(*client, std::move(image), mime_type);
  if (!uri)
    co_return unexpected(rpc::core_error_from_sdk(uri.error()));
  // The doubled braces make `info` an object, `{"mimetype":"image/png"}`; a single pair would
  // build an array of two strings.
  nlohmann::json content = {{"url", *uri}, {"info", {{"mimetype", mime_type}}}};
  auto sent = co_await sdk::room_actions::send_room_state(*client, **room, "m.room.avatar",
                                                          std::move(content));
  if (!sent)
    co_return unexpected(rpc::core_error_from_sdk(sent.error()));
  co_return Unit{};
}

awaitable<rooms::CoreResult> remove_room_avatar(std::shared_ptr<sdk::client::Client> client,
                                                std::string room_id) {
  co_return co_await send_state_event(std::move(client), std::move(room_id), "m.room.avatar", "",
                                      nlohmann::json::object());
}

}  // namespace halvorsine::room_admin
