#pragma once

#include <boost/asio/awaitable.hpp>
#include <string_view>

#include "core/records/json_value.hpp"

namespace halvorsine::rpc {

// Base of every live object the page can hold by handle. The registry stores objects without
// their class; a lookup checks the object's class against the class it asks for.
class RpcObject {
 public:
  virtual ~RpcObject() = default;

  // The class name on the wire ("HalvorClient", "RoomTimeline", ...).
  virtual std::string_view rpc_class() const = 0;

  // The object's `props`, a JSON object, taken afresh each time the object is sent to the
  // page. Empty unless the class has properties.
  virtual records::JsonValue props() const;

  // Whether a page reload that drops this object must stop it in the background (clients
  // stop their sync), and the stop itself.
  virtual bool stops_on_reset() const { return false; }
  virtual boost::asio::awaitable<void> stop_after_reset();
};

}  // namespace halvorsine::rpc
