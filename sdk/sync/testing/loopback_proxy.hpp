#pragma once

#include <memory>

namespace halvorsine::sdk::sync::testing {

// A TCP forwarder on 127.0.0.1 in front of a server on another loopback port, which a test can
// take down (the port refuses connections and open ones are cut) and bring back on the same
// port: the server "cannot be reached" and then returns, with its data intact.
class LoopbackProxy {
 public:
  explicit LoopbackProxy(unsigned short target_port);
  ~LoopbackProxy();
  LoopbackProxy(const LoopbackProxy&) = delete;
  LoopbackProxy& operator=(const LoopbackProxy&) = delete;

  unsigned short port() const;
  void go_down();
  void come_back();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace halvorsine::sdk::sync::testing
