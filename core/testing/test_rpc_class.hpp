#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "core/rpc/listener.hpp"

namespace halvorsine::testing {

// Installs the test-only class `TestEcho` into the dispatcher. Test builds only: it proves the
// RPC runtime (arguments, bytes, live objects, listener streams) without any Matrix code.
//
//   TestEcho.echo(...)          answers its argument array unchanged
//   TestEcho.echoBytes(bytes)   answers the same bytes as an attachment
//   TestEcho.newObject(label)   answers a live TestEcho object with props {"label": label}
//   TestEcho.label()            (on an object) answers its label
//   TestEcho.slowLabel(ms)      (on an object) answers its label after `ms` milliseconds
//   TestEcho.watch(listener)    starts a stream; answers null
//   TestEcho.emit(value)        sends `value` to every watch stream whose listener was not
//                               cancelled; answers how many
//   TestEcho.endWatches()       ends every running watch stream; answers null
//   TestEcho.sleep(ms)          answers null after `ms` milliseconds
void install_test_rpc_class();

// How many `TestEcho.watch` streams are running: started and not yet ended or dropped.
std::size_t running_test_watch_streams();
// The listener ids of those streams.
std::vector<std::uint64_t> running_test_watch_listeners();

// How many `TestEcho.watch` calls registered their stream, and how many were suppressed (by an
// early cancellation, or because a reload came first), since the process started.
struct TestWatchCounts {
  std::size_t registered = 0;
  std::size_t suppressed = 0;
};
TestWatchCounts test_watch_counts();

// The listener the last `TestEcho.watch` stream with id `listener` was started with, kept after
// the stream ends: a test emits through it to stand in for a layer's callback that fires after
// a cancel. None when no such stream was ever opened.
std::optional<rpc::Listener> test_watch_listener(std::uint64_t listener);

// How many `TestEcho.sleep` and `TestEcho.slowLabel` calls are waiting out their time now.
std::size_t waiting_test_calls();

}  // namespace halvorsine::testing
