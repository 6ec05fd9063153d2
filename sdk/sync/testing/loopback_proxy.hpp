#pragma once

#include <cstddef>
#include <memory>
#include <string_view>

namespace halvorsine::sdk::sync::testing {

// A TCP forwarder on 127.0.0.1 in front of a server on another loopback port, which a test can
// take down (the port refuses connections and open ones are cut) and bring back on the same
// port: the server "cannot be reached" and then returns, with its data intact. It keeps what
// the client sent, so that a test can see a request go out, and can stall what clients send
// half way.
class LoopbackProxy {
 public:
  explicit LoopbackProxy(unsigned short target_port);
  ~LoopbackProxy();
  LoopbackProxy(const LoopbackProxy&) = delete;
  LoopbackProxy& operator=(const LoopbackProxy&) = delete;

  unsigned short port() const;
  void go_down();
  void come_back();
  // How often `text` occurs in what clients sent through the proxy so far (a request line such
  // as "GET /_matrix/client/v3/sync?" is found once per request).
  std::size_t sent_count(std::string_view text) const;

  // From now on, once `allowance` more bytes went towards the server, stops reading what
  // clients send: a client's writes back up, as on a stalled link.
  void stall_after(std::size_t allowance);
  // Reads on, passing what was held.
  void release();
  // How many of the connections that were held have since been closed by their client.
  std::size_t held_connections_closed() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace halvorsine::sdk::sync::testing
