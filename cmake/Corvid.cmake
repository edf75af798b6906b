# Project helpers: one static library per engine directory, one test
# executable per library. Sources are found by glob so that adding a file
# needs no edit of a shared list.

set(CORVID_WARNINGS -Wall -Wextra)

# corvid_engine_library(NAME DIRS dir... [DEPS lib...]): a static library
# built from every .cpp/.c file directly in each DIR (relative DIRs are
# under engine/). Every engine library is recorded in the global property
# CORVID_LIBRARIES, so that tools which need the whole engine (the fuzz
# targets) can link all of it.
function(corvid_engine_library name)
  cmake_parse_arguments(L "" "" "DIRS;DEPS" ${ARGN})
  set(_srcs)
  foreach(_dir ${L_DIRS})
    if(NOT IS_ABSOLUTE "${_dir}")
      set(_dir "${PROJECT_SOURCE_DIR}/engine/${_dir}")
    endif()
    file(GLOB _found CONFIGURE_DEPENDS "${_dir}/*.cpp" "${_dir}/*.c")
    list(APPEND _srcs ${_found})
  endforeach()
  add_library(${name} STATIC ${_srcs})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/engine)
  target_compile_options(${name} PRIVATE ${CORVID_WARNINGS})
  if(L_DEPS)
    target_link_libraries(${name} PUBLIC ${L_DEPS})
  endif()
  set_property(GLOBAL APPEND PROPERTY CORVID_LIBRARIES ${name})
endfunction()

# corvid_test(NAME DIRS LIBS...): one GoogleTest executable from every .cpp
# in DIRS (one folder, or a list of folders), registered with CTest test by
# test.
function(corvid_test name dirs)
  set(_srcs)
  foreach(_dir ${dirs})
    file(GLOB _found CONFIGURE_DEPENDS "${_dir}/*.cpp")
    list(APPEND _srcs ${_found})
  endforeach()
  if(NOT _srcs)
    return()
  endif()
  add_executable(${name} ${_srcs})
  target_compile_options(${name} PRIVATE ${CORVID_WARNINGS})
  target_link_libraries(${name} PRIVATE corvid_test_support ${ARGN} GTest::gtest_main GTest::gmock)
  if(TARGET corvid_test_pch)
    target_precompile_headers(${name} REUSE_FROM corvid_test_pch)
  endif()
  # Test files compile in batches of six (a unity build): GoogleTest's code
  # generation dominates their cost, and a batch shares it. File-local names
  # must therefore be unique within a test folder. In a batch, GCC sees each
  # file as included and warns about test fixtures in anonymous namespaces.
  set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 6)
  target_compile_options(${name} PRIVATE -Wno-subobject-linkage)
  gtest_discover_tests(${name}
    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
    DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "CORVID_FIXTURES=${PROJECT_SOURCE_DIR}/tests/fixtures")
endfunction()

# corvid_bench(NAME SOURCES... LIBS ...): a Google Benchmark executable.
function(corvid_bench name)
  cmake_parse_arguments(B "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${B_SOURCES})
  target_compile_options(${name} PRIVATE ${CORVID_WARNINGS})
  target_link_libraries(${name} PRIVATE ${B_LIBS} benchmark::benchmark)
endfunction()
