#pragma once

namespace halvorsine::desktop {

// The toolkit's bridge and the engine's web processes each join the accessibility bus at start,
// which starts the bus and its registry (more processes and their memory) on a desktop where
// nobody uses them. Unless the environment names a bus, or the running bus says that the
// desktop's accessibility setting or a screen reader is on, this keeps both off it. The engine's
// own process still asks for the bus's address when it launches a web process, which starts the bus
// itself (not its registry): only an address in the environment would skip that, and every program
// started from here would inherit it. Reads and sets the environment: call it first thing, before
// any other thread starts.
void skip_unused_accessibility_bus();

}  // namespace halvorsine::desktop
