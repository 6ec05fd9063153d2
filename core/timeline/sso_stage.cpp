/*
 * Compares the whole name exactly, so case and spacing count.
 */
#include "core/timeline/sso_stage.hpp"

namespace halvorsine::timeline {

bool is_sso_stage(std::string_view stage) {
  return stage == "m.login.sso" || stage == "org.matrix.login.sso";
}

}  // namespace halvorsine::timeline
