# Project helpers: one static library per engine directory, one test
# executable per library. Sources are found by glob so that adding a file
# needs no edit of a shared list.

set(CORVID_WARNINGS -Wall -Wextra)

# corvid_engine_library(NAME DIR [DEPS ...]): a static library built from
# every .cpp/.c file directly in DIR.
function(corvid_engine_library name dir)
  file(GLOB _srcs CONFIGURE_DEPENDS "${dir}/*.cpp" "${dir}/*.c")
  if(NOT _srcs)
    # Header-only so far.
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR}/engine)
    if(ARGN)
      target_link_libraries(${name} INTERFACE ${ARGN})
    endif()
    return()
  endif()
  add_library(${name} STATIC ${_srcs})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/engine)
  target_compile_options(${name} PRIVATE ${CORVID_WARNINGS})
  if(ARGN)
    target_link_libraries(${name} PUBLIC ${ARGN})
  endif()
endfunction()

# corvid_test(NAME DIR LIBS...): one GoogleTest executable from every .cpp
# in DIR, registered with CTest test by test.
function(corvid_test name dir)
  file(GLOB _srcs CONFIGURE_DEPENDS "${dir}/*.cpp")
  if(NOT _srcs)
    return()
  endif()
  add_executable(${name} ${_srcs})
  target_compile_options(${name} PRIVATE ${CORVID_WARNINGS})
  target_link_libraries(${name} PRIVATE corvid_test_support ${ARGN} GTest::gtest_main GTest::gmock)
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
