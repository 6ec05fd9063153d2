# Declares tests that need the run's throwaway homeserver. Safe to include from any folder, in
# any order and more than once: it names the fixture and the state file, it does not define them
# (the homeserver_start and homeserver_stop tests in tests/homeserver do).

set(HALVORSINE_HOMESERVER_FIXTURE homeserver)
set(HALVORSINE_HOMESERVER_STATE "${CMAKE_BINARY_DIR}/tests/homeserver/state.json")

# halvorsine_homeserver_test(<test>...)
# Marks tests made with add_test() as needing the homeserver: the fixture starts it once before
# them and stops it after the last of them, and HALVORSINE_HOMESERVER_STATE names its state file.
# No resource lock: the tests share one server and run in parallel.
function(halvorsine_homeserver_test)
  foreach(test IN LISTS ARGN)
    set_property(TEST ${test} APPEND PROPERTY FIXTURES_REQUIRED ${HALVORSINE_HOMESERVER_FIXTURE})
    set_property(TEST ${test} APPEND PROPERTY ENVIRONMENT
                 "HALVORSINE_HOMESERVER_STATE=${HALVORSINE_HOMESERVER_STATE}")
  endforeach()
endfunction()

# halvorsine_homeserver_gtest(<target> [gtest_discover_tests options...])
# gtest_discover_tests() for a GoogleTest binary whose tests all need the homeserver; any
# PROPERTIES given are kept (do not pass ENVIRONMENT there, it would replace the state variable).
function(halvorsine_homeserver_gtest target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "PROPERTIES")
  gtest_discover_tests(${target} ${arg_UNPARSED_ARGUMENTS}
    PROPERTIES ${arg_PROPERTIES}
      FIXTURES_REQUIRED ${HALVORSINE_HOMESERVER_FIXTURE}
      ENVIRONMENT "HALVORSINE_HOMESERVER_STATE=${HALVORSINE_HOMESERVER_STATE}")
endfunction()
