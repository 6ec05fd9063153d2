// The shell with the core's test-only class, for the end-to-end tests. Never shipped.
#include "apps/desktop/lib/run_app.hpp"
#include "core/testing/test_rpc_class.hpp"

int main(int argc, char** argv) {
  halvorsine::testing::install_test_rpc_class();
  return halvorsine::desktop::run_app(argc, argv);
}
