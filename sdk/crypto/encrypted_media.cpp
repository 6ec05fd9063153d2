/*
 * Moves media to and from the homeserver, in the clear or encrypted. A download parses the mxc
 * URI, builds the path and sends one authorized request; the encrypted download takes that body
 * and decrypts it with the record's key. Each step passes its error on at once, so decryption
 * starts only after a 2xx answer.
 */
#include "sdk/crypto/encrypted_media.hpp"

#include <nlohmann/json.hpp>

#include "sdk/api/api_path.hpp"
#include "sdk/client/blocking_work.hpp"
#include "sdk/client/client.hpp"
#include "sdk/crypto/crypto_bridge.hpp"
#include "sdk/http/http_client.hpp"
#include "sdk/ids/mxc_uri.hpp"
#include "sdk/media/media_upload.hpp"

namespace halvorsine::sdk::crypto {
namespace {

using nlohmann::json;

// One media request with the client's access token; the body of a 2xx answer, else the
// classified error.
boost::asio::awaitable<Expected<std::string, Error>> media_exchange(client::Client& client,
                                                                    http::Method method,
                                                                    const api::ApiPath& path,
                                                                    std::string body) {
  // Without a session there is no token, so the call fails before anything is sent.
  const auto session = client.session();
  if (!session)
    co_return unexpected(Error::local("not signed in"));
  http::Request request;
  request.method = method;
  request.url = client.homeserver().url_for(path);
  request.headers.push_back({"Authorization", "Bearer " + session->tokens.access_token});
  // `body` is sent with a POST only; for other methods it is ignored.
  if (method == http::Method::post) {
    request.headers.push_back({"Content-Type", "application/octet-stream"});
    request.body = std::move(body);
  }
  http::HttpClient http(client.executor());
  auto response = co_await http.send(std::move(request));
  if (!response)
    co_return unexpected(std::move(response.error()));
  // 200 and 299 pass; 302 and 404 become errors that carry the response body.
  if (response->status < 200 || response->status >= 300)
    co_return unexpected(Error::from_response(response->status, std::move(response->body)));
  co_return std::move(response->body);
}

}  // namespace

// g++ 12 takes the coroutine frame's own operator delete for a mismatch with the frame
// allocator it inlined (a known false positive of -Wmismatched-new-delete with coroutines).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
boost::asio::awaitable<Expected<std::string, Error>> upload_encrypted_media(
    client::Client& client, std::vector<std::uint8_t> data) {
  // Awaiting here, rather than handing the inner coroutine back, keeps this frame and the `data`
  // it owns alive until the upload is done.
  co_return co_await media::upload_encrypted(client, data);
}

boost::asio::awaitable<Expected<std::string, Error>> download_media(
    client::Client& client, const std::string& mxc_uri, std::optional<Thumbnail> thumbnail) {
  // The whole grammar, so that a malformed address ("mxc://../x") is refused here rather than
  // handed to the server.
  const auto mxc = ids::parse_mxc_uri(mxc_uri);
  if (!mxc)
    co_return unexpected(Error::local("not an mxc URI (" + mxc.error() + "): " + mxc_uri));
  auto path = thumbnail ? api::ApiPath("/_matrix/client/v1/media/thumbnail")
                        : api::ApiPath("/_matrix/client/v1/media/download");
  path.segment(mxc->server_name()).segment(mxc->media_id());
  if (thumbnail) {
    path.query("width", std::to_string(thumbnail->width))
        .query("height", std::to_string(thumbnail->height))
        .query("method", thumbnail->crop ? "crop" : "scale");
  }
  co_return co_await media_exchange(client, http::Method::get, path, {});
}

// `client` and `file` are references, and `file` is read again after the download, so the caller
// keeps both alive until the answer is there.
boost::asio::awaitable<Expected<std::vector<std::uint8_t>, Error>> download_encrypted_media(
    client::Client& client, const json& file) {
  const auto url = file.is_object() ? file.find("url") : file.end();
  if (!file.is_object() || url == file.end() || !url->is_string())
    co_return unexpected(Error::local("the encrypted file has no url"));
  auto ciphertext = co_await download_media(client, url->get<std::string>(), std::nullopt);
  if (!ciphertext)
    co_return unexpected(std::move(ciphertext.error()));
  const std::string record = file.dump();
  // Borrows the ciphertext and the record from this frame, which stays suspended until
  // run_blocking is done with them.
  auto decrypt = [&] {
    return decrypt_attachment(
        std::span(reinterpret_cast<const std::uint8_t*>(ciphertext->data()), ciphertext->size()),
        record);
  };
  co_return co_await client::run_blocking(decrypt);
}
#pragma GCC diagnostic pop

}  // namespace halvorsine::sdk::crypto
