#include "sdk/http/message_exchange.hpp"

#include <boost/asio/error.hpp>
#include <boost/beast/http/error.hpp>

namespace halvorsine::sdk::http::exchange {
namespace {

bhttp::verb verb_of(Method method) {
  switch (method) {
    case Method::get:
      return bhttp::verb::get;
    case Method::post:
      return bhttp::verb::post;
    case Method::put:
      return bhttp::verb::put;
    case Method::delete_:
      return bhttp::verb::delete_;
  }
  return bhttp::verb::get;
}

// The request line and the headers, without a body.
template <class Body>
bhttp::request<Body> head_of(const Request& request, std::string_view target, const Origin& origin,
                             std::string_view user_agent) {
  bhttp::request<Body> message{verb_of(request.method), target, 11};
  message.set(bhttp::field::host, origin.authority());
  message.set(bhttp::field::user_agent, user_agent);
  for (const auto& header : request.headers)
    message.insert(header.name, header.value);
  return message;
}

}  // namespace

bhttp::request<bhttp::string_body> build_message(const Request& request, std::string_view target,
                                                 const Origin& origin,
                                                 std::string_view user_agent) {
  auto message = head_of<bhttp::string_body>(request, target, origin, user_agent);
  message.body() = request.body;
  message.prepare_payload();
  return message;
}

bhttp::request<bhttp::buffer_body> build_streamed_head(const Request& request,
                                                       std::string_view target,
                                                       const Origin& origin,
                                                       std::string_view user_agent) {
  auto message = head_of<bhttp::buffer_body>(request, target, origin, user_agent);
  message.content_length(request.body_source->size());
  message.body().data = nullptr;
  message.body().more = true;
  return message;
}

std::string describe_exchange_failure(const error_code& error, const Origin& origin) {
  if (error == beast::error::timeout)
    return "timed out waiting for " + origin.to_string();
  if (error == bhttp::error::body_limit) {
    return "the answer from " + origin.to_string() + " is larger than allowed";
  }
  return "the connection to " + origin.to_string() + " failed: " + error.message();
}

// A kept-alive connection that the server closed fails before any answer and is worth one more
// try on a new connection. A time-out is not: the request's time is used up (a new connection
// would fail at once, misreported as a failed lookup), and the server may still be working on it.
// Nor is a cancelled one.
bool may_send_again(const error_code& error) {
  return error != beast::error::timeout && error != asio::error::operation_aborted;
}

Response take_response(bhttp::response<bhttp::string_body>& answer) {
  Response response;
  response.status = answer.result_int();
  for (const auto& field : answer) {
    response.headers.push_back({std::string(field.name_string()), std::string(field.value())});
  }
  response.body = std::move(answer.body());
  return response;
}

}  // namespace halvorsine::sdk::http::exchange
