/*
 * Posts raw bytes to the homeserver's media endpoint and answers the URI the server gave them. The
 * HTTP request is put together here rather than through the API client's JSON post, so the token
 * header, the status check and the parsing of the answer are done here too. Without a session it
 * fails before anything is sent.
 */
#include "sdk/room_actions/media_upload.hpp"

#include <nlohmann/json.hpp>

#include "sdk/api/api_path.hpp"
#include "sdk/http/http_client.hpp"

namespace halvorsine::sdk::room_actions {

boost::asio::awaitable<Expected<std::string, Error>> upload_media(const client::Client& client,
                                                                  std::string bytes,
                                                                  std::string mime_type) {
  const auto session = client.session();
  if (!session)
    co_return unexpected(Error::local("not signed in"));
  http::Request request;
  request.method = http::Method::post;
  request.url = client.homeserver().url_for(api::ApiPath("/_matrix/media/v3/upload"));
  request.headers.push_back({"Authorization", "Bearer " + session->tokens.access_token});
  request.headers.push_back({"Content-Type", std::move(mime_type)});
  request.body = std::move(bytes);
  http::HttpClient http(client.executor());
  auto response = co_await http.send(std::move(request));
  if (!response)
    co_return unexpected(std::move(response.error()));
  // Anything outside 200 to 299 is an error, so a 302 is not taken for a finished upload.
  if (response->status < 200 || response->status >= 300)
    co_return unexpected(Error::from_response(response->status, std::move(response->body)));
  const auto answer = nlohmann::json::parse(response->body, nullptr, false);
  // A body that is not JSON parses to a discarded value rather than throwing; it is no object, so
  // it ends in the same error as a missing `content_uri`.
  const auto uri = answer.is_object() ? answer.find("content_uri") : answer.end();
  if (uri == answer.end() || !uri->is_string())
    co_return unexpected(Error::local("the upload's answer has no content URI"));
  co_return uri->get<std::string>();
}

}  // namespace halvorsine::sdk::room_actions
