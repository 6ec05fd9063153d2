/*
 * Defines the libsecret schema with "key" as its one string attribute. The object is static, so
 * callers may keep the pointer and must not free it.
 */
#include "apps/desktop/platform/linux/credential_schema.hpp"

namespace halvorsine::desktop {

const SecretSchema* credential_schema() {
  static const SecretSchema schema = {
      "org.halvorsine.desktop.Credential",
      SECRET_SCHEMA_NONE,
      {{"key", SECRET_SCHEMA_ATTRIBUTE_STRING}, {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
      0,
      nullptr,
      nullptr,
      nullptr,
      nullptr,
      nullptr,
      nullptr,
      nullptr};
  return &schema;
}

}  // namespace halvorsine::desktop
