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
