# Warnings, sanitizers and the thread-safety analysis for every target of the project.

add_compile_options(-Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Wold-style-cast
                    -Wcast-align -Woverloaded-virtual -Wconversion -Wsign-conversion
                    -Wnull-dereference -Wimplicit-fallthrough)
if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  # The engine's locking is checked at compile time; see engine/mutex.h.
  add_compile_options(-Wthread-safety -Wthread-safety-beta)
endif()
if(PONTABO_WERROR)
  add_compile_options(-Werror)
endif()

if(PONTABO_SANITIZE)
  add_compile_options(-fsanitize=${PONTABO_SANITIZE} -fno-omit-frame-pointer -g)
  add_link_options(-fsanitize=${PONTABO_SANITIZE})
  if(PONTABO_SANITIZE MATCHES "undefined")
    add_compile_options(-fno-sanitize-recover=undefined)
  endif()
endif()

if(PONTABO_FUZZ)
  # Everything is instrumented for coverage; only the fuzz targets link libFuzzer's main.
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer -g)
  if(NOT CMAKE_BUILD_TYPE)
    # Optimised, so that the library's small helpers are inlined instead of each counting as
    # code to cover: an input then costs a fraction of the time and coverage means the
    # engine's own branches.
    add_compile_options(-O2)
  endif()
  add_link_options(-fsanitize=address,undefined)
endif()
