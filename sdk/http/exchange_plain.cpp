#include "sdk/http/connection_streams.hpp"
#include "sdk/http/message_exchange.hpp"

namespace halvorsine::sdk::http {

// The exchange over a plain TCP stream: a file of its own (see connection_streams.hpp).
boost::asio::awaitable<Expected<Response, ExchangeFailure>> exchange_over(
    PlainStream& stream, boost::beast::flat_buffer& buffer, bool& reusable, const Origin& origin,
    const Request& request, std::string_view target, ExchangeLimits limits) {
  return exchange::exchange_on(stream, buffer, reusable, origin, request, target, limits);
}

}  // namespace halvorsine::sdk::http
