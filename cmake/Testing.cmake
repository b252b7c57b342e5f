# GoogleTest built from Debian's sources with the project's own flags, so that the sanitizer
# builds instrument it too; the prebuilt library is the fallback.
include(GoogleTest)

if(EXISTS /usr/src/googletest/CMakeLists.txt)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
  # Third-party code: our warning flags are not its business.
  add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
  foreach(_target gtest gtest_main)
    target_compile_options(${_target} PRIVATE -w)
  endforeach()
else()
  find_package(GTest REQUIRED)
endif()

# Tests that open engine sockets run inside private network namespaces that this launcher
# creates; see engine/tests/support/netns-run.
set(PONTABO_NETNS_RUN ${PROJECT_SOURCE_DIR}/engine/tests/support/netns-run)

# pontabo_add_test(NAME <name> SOURCES ... LIBS ... [NETNS] [TIMEOUT s]
#                  [COST n [COST_TESTS gtest-filter]])
# One GoogleTest executable; every TEST in it becomes its own CTest entry and so its own process.
# With NETNS each of those processes starts in fresh network, UTS and mount namespaces.
# COST gives the entries a CTest cost (seconds they take, roughly), so that a parallel run
# starts the long ones first even without timings of an earlier run; with COST_TESTS only the
# cases that the filter selects get it.
function(pontabo_add_test)
  cmake_parse_arguments(T "NETNS" "NAME;TIMEOUT;COST;COST_TESTS" "SOURCES;LIBS" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main)
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 120)
  endif()
  if(T_NETNS)
    set_target_properties(${T_NAME} PROPERTIES CROSSCOMPILING_EMULATOR ${PONTABO_NETNS_RUN})
  endif()
  if(T_COST AND T_COST_TESTS)
    gtest_discover_tests(${T_NAME} DISCOVERY_TIMEOUT 60 TEST_FILTER ${T_COST_TESTS}
                         PROPERTIES TIMEOUT ${T_TIMEOUT} COST ${T_COST})
    gtest_discover_tests(${T_NAME} DISCOVERY_TIMEOUT 60 TEST_FILTER -${T_COST_TESTS}
                         PROPERTIES TIMEOUT ${T_TIMEOUT})
  elseif(T_COST)
    gtest_discover_tests(${T_NAME} DISCOVERY_TIMEOUT 60
                         PROPERTIES TIMEOUT ${T_TIMEOUT} COST ${T_COST})
  else()
    gtest_discover_tests(${T_NAME} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT ${T_TIMEOUT})
  endif()
endfunction()

include(${CMAKE_CURRENT_LIST_DIR}/Fuzzing.cmake)
