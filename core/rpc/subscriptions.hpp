#pragma once

// The bodies of the 24 subscription methods. Each is given the resolved object, the method's
// other arguments and the listener (always last), hands the method's stream to
// `spawn_listener_task` and returns; it cannot fail, and the method then answers null.
//
// Until the module that owns a stream lands, its body registers a stand-in stream that sends
// nothing and stays open until the listener is cancelled or the page reconnects, so that the
// subscription's life (registration, early and late cancellation, a reload) is already the
// real one.

#include <cstddef>
#include <memory>
#include <string>

#include "core/rpc/listener.hpp"
#include "core/rpc/live_classes.hpp"

namespace halvorsine::rpc {

void rpc_client_watch_sync_state(std::shared_ptr<HalvorClient> client, Listener listener);
void rpc_client_watch_load_state(std::shared_ptr<HalvorClient> client, Listener listener);
void rpc_client_watch_session(std::shared_ptr<HalvorClient> client, Listener listener);
void rpc_client_watch_room_sections(std::shared_ptr<HalvorClient> client, Listener listener);
void rpc_client_watch_room_account_data(std::shared_ptr<HalvorClient> client,
                                        std::string event_type, Listener listener);
void rpc_client_watch_state_changes(std::shared_ptr<HalvorClient> client, Listener listener);
void rpc_client_watch_account_data(std::shared_ptr<HalvorClient> client, std::string event_type,
                                   Listener listener);
void rpc_client_watch_notifications(std::shared_ptr<HalvorClient> client, Listener listener);
void rpc_client_watch_own_devices(std::shared_ptr<HalvorClient> client, Listener listener);
void rpc_client_watch_widgets(std::shared_ptr<HalvorClient> client, std::string room_id,
                              Listener listener);
void rpc_client_watch_encryption_status(std::shared_ptr<HalvorClient> client, Listener listener);
void rpc_client_watch_identity_changes(std::shared_ptr<HalvorClient> client, std::string room_id,
                                       Listener listener);
void rpc_client_watch_trust_changes(std::shared_ptr<HalvorClient> client, Listener listener);
void rpc_client_watch_verification_requests(std::shared_ptr<HalvorClient> client,
                                            Listener listener);
void rpc_client_watch_call_members(std::shared_ptr<HalvorClient> client, std::string room_id,
                                   Listener listener);
void rpc_client_watch_incoming_calls(std::shared_ptr<HalvorClient> client, Listener listener);
void rpc_verification_flow_watch(std::shared_ptr<VerificationFlow> flow, Listener listener);
void rpc_call_session_run(std::shared_ptr<CallSession> call, Listener listener);

}  // namespace halvorsine::rpc
