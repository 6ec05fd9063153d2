#pragma once

#include "core/rpc/core_error.hpp"
#include "sdk/error.hpp"
#include "sdk/expected.hpp"

namespace halvorsine::rooms {

// Done, or the core error the page receives.
using CoreResult = Expected<Unit, rpc::CoreError>;

// The outcome of a Matrix-layer operation, its failure converted as the layer's errors are.
CoreResult done_or_error(const Expected<Unit, sdk::Error>& outcome);

}  // namespace halvorsine::rooms
