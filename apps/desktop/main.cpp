/*
 * Hands the command line to run_app and returns its exit code.
 */
#include "apps/desktop/lib/run_app.hpp"

int main(int argc, char** argv) {
  return halvorsine::desktop::run_app(argc, argv);
}
