/*
 * Joins the process-wide data directory, the account's location unchanged and the secret derived
 * from its passphrase into one value.
 */
#include "core/client/store_config_for.hpp"

#include "core/client/client_environment.hpp"
#include "sdk/store/store_secret.hpp"

namespace halvorsine::client {

sdk::store::StoreSettings store_config_for(const records::StoreConfig& config) {
  return {data_directory(), config.location,
          sdk::store::store_secret_from_passphrase(config.passphrase)};
}

}  // namespace halvorsine::client
