# kiv_module(<target> [DEPS <public libs>...] [PRIVATE_DEPS <libs>...]
#            [TEST_DEPS <libs>...])
#
# Builds the module in the current folder: src/*.cpp into a static library with
# include/ as its public headers, and tests/*.cpp (when present) into one
# GoogleTest binary named <target>_tests. Tests find their fixtures through the
# KIV_TEST_DATA macro (the module's tests/data folder).
function(kiv_module target)
  cmake_parse_arguments(M "" "" "DEPS;PRIVATE_DEPS;TEST_DEPS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/src/*.cpp
       ${CMAKE_CURRENT_SOURCE_DIR}/src/*.c)
  add_library(${target} STATIC ${sources})
  target_include_directories(${target} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/include
                                       PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/src)
  target_link_libraries(${target} PUBLIC ${M_DEPS} PRIVATE ${M_PRIVATE_DEPS})

  file(GLOB_RECURSE tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp)
  if(tests)
    kiv_test_binary(${target}_tests SOURCES ${tests} DEPS ${target} ${M_TEST_DEPS})
  endif()
endfunction()

# kiv_test_binary(<name> SOURCES <files>... DEPS <libs>... [TIMEOUT <seconds>])
# With KIV_TESTS off the binary stays a target (modules add to it) but is
# built only on request and not registered with CTest.
function(kiv_test_binary name)
  cmake_parse_arguments(T "" "TIMEOUT;PROCESSORS" "SOURCES;DEPS" ${ARGN})
  set(outside_all)
  if(NOT KIV_TESTS)
    set(outside_all EXCLUDE_FROM_ALL)
  endif()
  add_executable(${name} ${outside_all} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE
    KIV_TEST_DATA="${CMAKE_CURRENT_SOURCE_DIR}/tests/data"
    KIV_BUILD_DIR="${CMAKE_BINARY_DIR}")
  # TIMEOUT (seconds) bounds each test of a binary whose runs could hang.
  set(timeout)
  if(T_TIMEOUT)
    set(timeout TIMEOUT ${T_TIMEOUT})
  endif()
  # PROCESSORS (job slots) for each test of a binary that runs the whole
  # program with its own X server and software GPU: such a test keeps
  # several cores busy, and packed one per slot they starve each other
  # until timing in the program and in the test gives way.
  set(processors)
  if(T_PROCESSORS)
    set(processors PROCESSORS ${T_PROCESSORS})
  endif()
  if(NOT KIV_TESTS)
    return()
  endif()
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60
                       PROPERTIES ENVIRONMENT "KIV_TEST_DATA=${CMAKE_CURRENT_SOURCE_DIR}/tests/data"
                                  ${timeout} ${processors})
endfunction()

# kiv_bench(<name> SOURCES <files>... DEPS <libs>...)
function(kiv_bench name)
  cmake_parse_arguments(B "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${B_SOURCES})
  target_link_libraries(${name} PRIVATE ${B_DEPS} benchmark::benchmark benchmark::benchmark_main)
endfunction()
