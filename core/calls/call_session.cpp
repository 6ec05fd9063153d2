#include "core/calls/call_session.hpp"

#include <nlohmann/json.hpp>

namespace halvorsine::calls {

CallSession::CallSession(std::string room_id, std::string service_url, std::string identity)
    : room_id_(std::move(room_id)),
      service_url_(std::move(service_url)),
      identity_(std::move(identity)) {}

records::JsonValue CallSession::props() const {
  records::JsonValue props = records::JsonValue::object();
  props["roomId"] = room_id_;
  props["serviceUrl"] = service_url_;
  props["identity"] = identity_;
  props["rang"] = rang();
  return props;
}

bool CallSession::rang() const {
  std::lock_guard lock(state_mutex_);
  return rang_;
}

void CallSession::set_rang(bool rang) {
  std::lock_guard lock(state_mutex_);
  rang_ = rang;
}

}  // namespace halvorsine::calls
