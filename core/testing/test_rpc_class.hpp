#pragma once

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
//   TestEcho.emit(value)        sends `value` to every running watch stream; answers how many
//   TestEcho.endWatches()       ends every running watch stream; answers null
//   TestEcho.sleep(ms)          answers null after `ms` milliseconds
void install_test_rpc_class();

}  // namespace halvorsine::testing
