# -DVELREC_BUILD_FUZZ=ON (clang only) builds the libFuzzer programs of tests/fuzz/. Every
# compile gets libFuzzer's coverage instrumentation; only the fuzz programs link libFuzzer
# itself. Combine it with -DVELREC_SANITIZE=address in a build folder of its own.
option(VELREC_BUILD_FUZZ "Build the libFuzzer programs of tests/fuzz (clang; a separate build folder)" OFF)
if(VELREC_BUILD_FUZZ)
    if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
        message(FATAL_ERROR "VELREC_BUILD_FUZZ needs clang (CC=clang CXX=clang++), not ${CMAKE_CXX_COMPILER_ID}")
    endif()
    if(NOT VELREC_BUILD_TESTS)
        message(FATAL_ERROR "VELREC_BUILD_FUZZ needs VELREC_BUILD_TESTS=ON (the fuzz programs live in tests/fuzz)")
    endif()
    add_compile_options(-fsanitize=fuzzer-no-link)
    message(STATUS "Fuzzing: libFuzzer programs in tests/fuzz")
endif()
