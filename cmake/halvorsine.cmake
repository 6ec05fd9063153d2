# Shared helpers for the project's targets.

# Collects the C++ sources of a module folder: everything except unit tests
# (*_test.cpp), fuzz targets (*_fuzz.cpp) and test-only code (testing/).
function(halvorsine_collect_sources out_var dir)
  file(GLOB_RECURSE all CONFIGURE_DEPENDS "${dir}/*.cpp")
  set(result)
  foreach(f IN LISTS all)
    if(f MATCHES "_test\\.cpp$" OR f MATCHES "_fuzz\\.cpp$" OR f MATCHES "/testing/")
      continue()
    endif()
    list(APPEND result ${f})
  endforeach()
  set(${out_var} ${result} PARENT_SCOPE)
endfunction()

# Collects the unit tests (*_test.cpp) below a folder.
function(halvorsine_collect_tests out_var dir)
  file(GLOB_RECURSE all CONFIGURE_DEPENDS "${dir}/*_test.cpp")
  set(${out_var} ${all} PARENT_SCOPE)
endfunction()

# Precompiled headers (cmake/pch/) for the targets with many files: the program's libraries get
# the library set, test programs the library set plus GoogleTest. The library set also carries
# the declarations that make every file use the one compiled copy of nlohmann::json
# (json_instances.cpp, compiled into halvorsine_sdk). HALVORSINE_PRECOMPILED_HEADERS=OFF builds
# without them.
option(HALVORSINE_PRECOMPILED_HEADERS "Precompile the heavy library headers" ON)

# Test code (test programs and the libraries only they use) keeps line tables only for its
# debug information (-g1): enough for a failure's backtrace with files and lines, and full
# debug information cost about 40 % of its compile time. The program's own code keeps -g.
function(halvorsine_test_code target)
  target_compile_options(${target} PRIVATE $<$<CONFIG:RelWithDebInfo,Debug>:-g1>)
endfunction()

# A test program: test code, precompiled with the test set.
function(halvorsine_test_program target)
  halvorsine_test_code(${target})
  halvorsine_precompile(${target} TEST)
endfunction()

function(halvorsine_precompile target kind)
  if(NOT HALVORSINE_PRECOMPILED_HEADERS)
    return()
  endif()
  if(kind STREQUAL "TEST")
    target_precompile_headers(${target} PRIVATE ${PROJECT_SOURCE_DIR}/cmake/pch/test_headers.hpp)
  else()
    target_precompile_headers(${target} PRIVATE ${PROJECT_SOURCE_DIR}/cmake/pch/library_headers.hpp)
  endif()
endfunction()
