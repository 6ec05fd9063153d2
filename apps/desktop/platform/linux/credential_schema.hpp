#pragma once

#include <libsecret/secret.h>

namespace halvorsine::desktop {

// The program's items on the freedesktop Secret Service: one item per key, found by its "key"
// attribute, in the default collection.
const SecretSchema* credential_schema();

}  // namespace halvorsine::desktop
