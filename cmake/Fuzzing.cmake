# Fuzz targets for everything the project parses from outside, one per <name>.cpp defining
# LLVMFuzzerTestOneInput, with its seed corpus in corpus/<name>/ beside it.
#
# With -DPONTABO_FUZZ=ON (clang) each target links libFuzzer's main, and tools/run-fuzzers runs
# it for a bounded time; `cmake --build <dir> --target pontabo_fuzzers` builds only them (and
# what they link). In every other build a target links the replay main
# (engine/fuzz/replay_main.cpp) instead. Either way a target with a seed corpus gets the CTest
# entry fuzz_replay_<name>, which feeds it every seed once, so a parser that breaks on a seed
# fails in every build, not only in the fuzz step.

set(PONTABO_FUZZ_REPLAY_MAIN ${PROJECT_SOURCE_DIR}/engine/fuzz/replay_main.cpp)
add_custom_target(pontabo_fuzzers)

# pontabo_add_fuzzer(<name> LIBS ... [NETNS]): NETNS runs the replay under netns-run, for a
# target that opens engine sockets.
function(pontabo_add_fuzzer name)
  cmake_parse_arguments(F "NETNS" "" "LIBS" ${ARGN})
  if(PONTABO_FUZZ)
    add_executable(${name} ${name}.cpp)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
    set(replay_args -runs=0)
  else()
    add_executable(${name} ${name}.cpp ${PONTABO_FUZZ_REPLAY_MAIN})
    set(replay_args)
  endif()
  target_link_libraries(${name} PRIVATE ${F_LIBS})
  add_dependencies(pontabo_fuzzers ${name})
  set(corpus ${CMAKE_CURRENT_SOURCE_DIR}/corpus/${name})
  if(IS_DIRECTORY ${corpus})
    set(command $<TARGET_FILE:${name}> ${replay_args} ${corpus})
    if(F_NETNS)
      list(PREPEND command ${PONTABO_NETNS_RUN})
    endif()
    add_test(NAME fuzz_replay_${name} COMMAND ${command})
    set_tests_properties(fuzz_replay_${name} PROPERTIES TIMEOUT 120)
  endif()
endfunction()
