/*
 * Uploads bytes to the homeserver's media repository, plain or encrypted, and answers the content
 * URI or an encrypted-file record. Both ways first compare the size with the server's limit, then
 * wrap the bytes in a body that the request reads from. The request goes out on a strand of its
 * own when the caller can cancel it, and directly otherwise. An encrypted upload asks the body's
 * cipher for the record after the server has accepted the ciphertext, because the hash must cover
 * all of it.
 */
#include "sdk/media/media_upload.hpp"

#include <algorithm>
#include <boost/asio/bind_cancellation_slot.hpp>
#include <boost/asio/cancellation_signal.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <chrono>
#include <nlohmann/json.hpp>

#include "sdk/api/api_client.hpp"
#include "sdk/api/api_path.hpp"
#include "sdk/client/client.hpp"
#include "sdk/http/http_client.hpp"

namespace halvorsine::sdk::media {
namespace {

using boost::asio::awaitable;
using nlohmann::json;

// The token characters of HTTP (RFC 9110).
bool is_token(std::string_view text) {
  constexpr std::string_view kSpecials = "!#$%&'*+-.^_`|~";
  return !text.empty() && std::all_of(text.begin(), text.end(), [&](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           kSpecials.find(c) != std::string_view::npos;
  });
}

bool has_control_character(std::string_view text) {
  return std::any_of(text.begin(), text.end(), [](char c) {
    // Where char is signed, a byte from 0x80 up would be negative and count as a control
    // character; the cast keeps UTF-8 text out of that.
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7F;
  });
}

// "52428800 bytes (50.0 MiB)": what a person needs to pick a smaller file.
std::string describe_size(std::uint64_t bytes) {
  const double mebibytes = static_cast<double>(bytes) / (1024.0 * 1024.0);
  char text[64];
  std::snprintf(text, sizeof text, "%.1f MiB", mebibytes);
  return std::to_string(bytes) + " bytes (" + text + ")";
}

std::optional<std::uint64_t> limit_in(const json& config) {
  const auto found = config.is_object() ? config.find("m.upload.size") : config.end();
  // A limit that is missing, fractional or negative counts as not given. So does one above the
  // signed 64-bit range, which turns negative in this conversion.
  if (found == config.end() || !found->is_number_integer() || found->get<std::int64_t>() < 0)
    return std::nullopt;
  return found->get<std::uint64_t>();
}

// An upload may take long: the time of an ordinary request, and more for every part of it.
std::chrono::milliseconds upload_time(std::uint64_t size) {
  constexpr std::uint64_t kSlowestBytesPerSecond = 128 * 1024;
  // A file of 52428800 bytes gets 60 + 400 = 460 seconds; one under 131072 bytes gets just the 60,
  // as the division rounds down.
  return std::chrono::seconds(60) + std::chrono::seconds(size / kSlowestBytesPerSecond);
}

awaitable<Expected<Unit, Error>> check_against_limit(const client::Client& client,
                                                     std::uint64_t size) {
  const auto limit = co_await upload_limit(client);
  // An unknown limit lets the file through, and a file of exactly the limit still fits.
  if (limit && size > *limit) {
    co_return unexpected(Error::local("the file is " + describe_size(size) +
                                      ", more than this server takes: " + describe_size(*limit)));
  }
  co_return Unit{};
}

// The send as a coroutine of its own whose result can be made empty, as co_spawn needs.
awaitable<std::optional<Expected<http::Response, Error>>> send_on(
    std::shared_ptr<http::HttpClient> http, http::Request request) {
  co_return co_await http->send(std::move(request));
}

Error cancelled_upload() {
  return Error::local("the upload was cancelled");
}

// Sends the request on a strand of its own, so that a cancellation can break off a write that
// waits on a slow connection: the connection closes with the body half written.
awaitable<Expected<http::Response, Error>> send_cancellable(
    const client::Client& client, http::Request request,
    const std::shared_ptr<UploadCancel>& cancel) {
  namespace asio = boost::asio;
  if (!cancel) {
    http::HttpClient http(client.executor());
    co_return co_await http.send(std::move(request));
  }
  if (cancel->cancelled())
    co_return unexpected(cancelled_upload());
  const auto strand = asio::make_strand(client.executor());
  auto signal = std::make_shared<asio::cancellation_signal>();
  // A cancellation signal is not thread-safe, so the callback only posts to the strand, where the
  // emit cannot overlap the send. The lambdas share ownership of the signal, which keeps it alive
  // until a posted emit has run.
  cancel->on_cancel([strand, signal] {
    asio::post(strand, [signal] { signal->emit(asio::cancellation_type::terminal); });
  });
  auto http = std::make_shared<http::HttpClient>(strand);
  std::optional<Expected<http::Response, Error>> result;
  try {
    result =
        co_await asio::co_spawn(strand, send_on(http, std::move(request)),
                                asio::bind_cancellation_slot(signal->slot(), asio::use_awaitable));
  } catch (const std::exception&) {
    // Only a cancellation breaks the send off with an exception.
  }
  // Replacing the callback with an empty one keeps a later cancel from signalling a send that is
  // over.
  cancel->on_cancel({});
  // A cancel that comes in just as the answer arrives still counts, so the caller can see a
  // cancelled upload although the server took the bytes.
  if (cancel->cancelled() || !result)
    co_return unexpected(cancelled_upload());
  co_return std::move(*result);
}

// POST of the body to the media repository; the content URI of the server's answer.
awaitable<Expected<std::string, Error>> post_upload(const client::Client& client,
                                                    std::shared_ptr<UploadBody> body,
                                                    std::string content_type,
                                                    std::shared_ptr<UploadCancel> cancel) {
  const auto session = client.session();
  if (!session)
    co_return unexpected(Error::local("not signed in"));
  http::Request request;
  request.method = http::Method::post;
  request.url = client.homeserver().url_for(api::ApiPath("/_matrix/media/v3/upload"));
  request.headers.push_back({"Authorization", "Bearer " + session->tokens.access_token});
  request.headers.push_back({"Content-Type", std::move(content_type)});
  // The size has to be read before the body is moved into the request.
  request.timeout = upload_time(body->size());
  request.body_source = std::move(body);
  auto response = co_await send_cancellable(client, std::move(request), cancel);
  if (!response)
    co_return unexpected(std::move(response.error()));
  if (response->status < 200 || response->status >= 300)
    co_return unexpected(Error::from_response(response->status, std::move(response->body)));
  // With exceptions turned off, text that is not JSON gives a discarded value, which is no object
  // and so ends in the error below.
  const auto answer = json::parse(response->body, nullptr, false);
  if (!answer.is_object() || !answer.contains("content_uri") || !answer["content_uri"].is_string())
    co_return unexpected(Error::local("the upload's answer has no content URI"));
  co_return answer["content_uri"].get<std::string>();
}

}  // namespace

std::string content_type_or_default(std::string_view text) {
  const auto slash = text.find('/');
  const auto end = text.find(';');
  // For "text/plain; charset=utf-8" the slash is at 4 and the ';' at 10, so the subtype is 10 - 4
  // - 1 = 5 characters long. Without a ';' the end is npos, which is greater than any slash
  // position. The control character check spans the whole text because the parameters go into the
  // header line too.
  const bool readable =
      slash != std::string_view::npos && slash < end && is_token(text.substr(0, slash)) &&
      is_token(text.substr(
          slash + 1, end == std::string_view::npos ? std::string_view::npos : end - slash - 1)) &&
      !has_control_character(text);
  return readable ? std::string(text) : "application/octet-stream";
}

awaitable<std::optional<std::uint64_t>> upload_limit(const client::Client& client) {
  auto config = co_await client.api().get(api::ApiPath("/_matrix/client/v1/media/config"));
  // Any failure of the first path, not just an unknown endpoint, leads to a try of the older one.
  if (!config)
    config = co_await client.api().get(api::ApiPath("/_matrix/media/v3/config"));
  if (!config)
    co_return std::nullopt;
  co_return limit_in(*config);
}

// The MIME type is read only after the limit has been fetched, so the text behind it must stay
// alive across that wait, as the bytes must.
awaitable<Expected<std::string, Error>> upload_plain(const client::Client& client,
                                                     std::span<const std::uint8_t> bytes,
                                                     std::string_view mime_type,
                                                     UploadWatch watch) {
  auto allowed = co_await check_against_limit(client, bytes.size());
  if (!allowed)
    co_return unexpected(std::move(allowed.error()));
  // Copied before the watch is moved into the body, since both need it: the body checks it at each
  // read, and the send uses it to break off a stalled write.
  auto cancel = watch.cancel;
  auto body = std::make_shared<UploadBody>(bytes, std::move(watch));
  co_return co_await post_upload(client, std::move(body), content_type_or_default(mime_type),
                                 std::move(cancel));
}

awaitable<Expected<std::string, Error>> upload_encrypted(const client::Client& client,
                                                         std::span<const std::uint8_t> bytes,
                                                         UploadWatch watch) {
  auto allowed = co_await check_against_limit(client, bytes.size());
  if (!allowed)
    co_return unexpected(std::move(allowed.error()));
  auto cipher = AttachmentCipher::fresh();
  if (!cipher)
    co_return unexpected(std::move(cipher.error()));
  auto cancel = watch.cancel;
  auto body = std::make_shared<UploadBody>(bytes, std::move(watch), std::move(*cipher));
  // The body is shared here rather than handed over, since its cipher is needed after the send.
  auto uri = co_await post_upload(client, body, "application/octet-stream", std::move(cancel));
  if (!uri)
    co_return unexpected(std::move(uri.error()));
  // A rewind of the body restarts the hash, so the record describes the last pass alone.
  auto record_text = body->cipher()->finish_record();
  if (!record_text)
    co_return unexpected(std::move(record_text.error()));
  auto record = json::parse(*record_text);
  record["url"] = std::move(*uri);
  co_return record.dump();
}

awaitable<Expected<std::string, Error>> upload_media(client::Client& client,
                                                     std::vector<std::uint8_t> bytes,
                                                     std::string_view mime_type) {
  // The vector lives in this coroutine's frame until the upload ends, which keeps the span taken
  // from it valid.
  co_return co_await upload_plain(client, bytes, mime_type);
}

}  // namespace halvorsine::sdk::media
