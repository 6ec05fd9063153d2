#pragma once

#include <memory>
#include <string>
#include <type_traits>

#include "core/rpc/live_classes.hpp"
#include "core/rpc/request.hpp"
#include "sdk/expected.hpp"

namespace halvorsine::rpc {

// A class of live objects: a wire name in `kRpcClass`.
template <class C>
concept LiveClass = std::is_base_of_v<RpcObject, C> && requires {
  C::kRpcClass;
};

// The live object of class C under `handle`: a counted reference that keeps it alive for the
// caller even when its handle is released meanwhile. An unknown or released handle, and the
// handle of an object of another class, all fail alike: "this <C> was released". The registry
// lock is held only for the search.
template <LiveClass C>
Expected<std::shared_ptr<C>, RpcError> lookup_object(const RpcHub& hub, Handle handle) {
  auto object = std::dynamic_pointer_cast<C>(hub.find_object(handle));
  if (!object)
    return unexpected(RpcError::sdk("this " + std::string(C::kRpcClass) + " was released"));
  return object;
}

// The first step of every method that works on an object: the call's `self` as an object of
// class C. A missing `self` fails with "no <C> given".
template <LiveClass C>
Expected<std::shared_ptr<C>, RpcError> self_as(const RpcRequest& request) {
  if (!request.self)
    return unexpected(RpcError::sdk("no " + std::string(C::kRpcClass) + " given"));
  return lookup_object<C>(*request.hub, *request.self);
}

inline auto self_as_client(const RpcRequest& request) {
  return self_as<HalvorClient>(request);
}
inline auto self_as_room_timeline(const RpcRequest& request) {
  return self_as<RoomTimeline>(request);
}
inline auto self_as_verification_flow(const RpcRequest& request) {
  return self_as<VerificationFlow>(request);
}
inline auto self_as_call_session(const RpcRequest& request) {
  return self_as<CallSession>(request);
}
inline auto self_as_qr_login_control(const RpcRequest& request) {
  return self_as<QrLoginControl>(request);
}
inline auto self_as_pending_login(const RpcRequest& request) {
  return self_as<PendingLogin>(request);
}

}  // namespace halvorsine::rpc
