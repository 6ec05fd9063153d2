#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>

namespace halvorsine::sdk::http {

struct HttpClientOptions {
  // How long one exchange may take (connect, TLS handshake, sending, the whole answer), unless
  // the request sets its own.
  std::chrono::milliseconds timeout{30'000};

  // How long opening a new connection may take (resolving, connecting, the TLS handshake),
  // within `timeout`. Unset, only `timeout` bounds it; set, a server that never answers the
  // connect is given up on early instead of holding the whole exchange's time.
  std::optional<std::chrono::milliseconds> connect_timeout;

  // Idle keep-alive connections kept per origin, and how long one may stay idle before it is
  // closed instead of reused.
  std::size_t max_idle_connections_per_origin = 8;
  std::chrono::milliseconds max_idle_time{50'000};

  // Redirects are followed within the same origin only, at most this many per request.
  unsigned max_redirects = 5;

  // A 429 that says how long to wait is waited out and sent again, at most this many times and
  // only when the wait is not longer than `max_rate_limit_wait`; otherwise the 429 is answered.
  unsigned max_rate_limit_retries = 3;
  std::chrono::milliseconds max_rate_limit_wait{30'000};

  // Larger answers fail the request.
  std::size_t max_response_body = 64 * 1024 * 1024;

  std::string user_agent = "Halvorsine";

  // Certificates (PEM) trusted besides the system store, for private certificate authorities.
  std::string extra_trusted_certificates_pem;
};

}  // namespace halvorsine::sdk::http
