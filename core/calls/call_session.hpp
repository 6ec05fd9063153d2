#pragma once

#include <mutex>
#include <string>
#include <string_view>

#include "core/rpc/rpc_object.hpp"

namespace halvorsine::calls {

// One joined group call, as the page holds it by handle. So far it holds what is fixed at
// join time and the rang flag of the call's shared state; the calls module gives it the rest
// of that state, behind the same lock.
class CallSession : public rpc::RpcObject {
 public:
  static constexpr std::string_view kRpcClass = "CallSession";

  CallSession(std::string room_id, std::string service_url, std::string identity);

  std::string_view rpc_class() const override { return kRpcClass; }
  // {"identity": …, "rang": …, "roomId": …, "serviceUrl": …}; `rang` as it is at the moment
  // the object is written.
  records::JsonValue props() const override;

  const std::string& room_id() const { return room_id_; }
  const std::string& service_url() const { return service_url_; }
  // The own participant identity in the call.
  const std::string& identity() const { return identity_; }

  // Whether joining (or ringing again) sent a ring to the other party; read and written under
  // the call's state lock.
  bool rang() const;
  void set_rang(bool rang);

 private:
  const std::string room_id_;
  const std::string service_url_;
  const std::string identity_;
  mutable std::mutex state_mutex_;
  bool rang_ = false;
};

}  // namespace halvorsine::calls
