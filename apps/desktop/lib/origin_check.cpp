/*
 * Accepts a request only if it passes every check in turn; the view, method and marker must match,
 * while Origin and Referer can refuse a request only when they are present.
 */
#include "apps/desktop/lib/origin_check.hpp"

#include "apps/desktop/lib/app_config.hpp"

namespace halvorsine::desktop {

namespace {

bool names_own_origin(const std::string& url) {
  if (url.size() < kPageOrigin.size() || url.compare(0, kPageOrigin.size(), kPageOrigin) != 0) {
    return false;
  }
  // "halvorsine://app" must not be a prefix of another host such as "halvorsine://application".
  return url.size() == kPageOrigin.size() || url[kPageOrigin.size()] == '/';
}

}  // namespace

bool is_own_origin_request(const CommandRequestFacts& facts) {
  if (!facts.from_main_web_view || facts.method != "POST")
    return false;
  if (!facts.marker_header || *facts.marker_header != "1")
    return false;
  if (facts.origin_header && *facts.origin_header != kPageOrigin)
    return false;
  if (facts.referer_header && !names_own_origin(*facts.referer_header))
    return false;
  return true;
}

}  // namespace halvorsine::desktop
