# PEMORA_FUZZ=ON builds the libFuzzer targets of tests/fuzz and only the libraries they link, with
# clang (scripts/fuzz.sh configures clang++-14). The program, its widgets and the other tests are
# still configured, so that the libraries are the very ones the program uses, but never built.
include_guard(GLOBAL)

option(PEMORA_FUZZ "Build only the fuzz targets of tests/fuzz (needs clang and libFuzzer)" OFF)

# Every library a fuzz target links is instrumented for coverage and checked by the sanitizers;
# undefined behaviour ends the run at once, so libFuzzer sees it as a crash and keeps the input.
# UBSan's check of indirect calls' function types is left out: with coverage instrumentation,
# clang 14 cannot assemble it in coroutines ("Cannot represent a difference across sections").
set(PEMORA_FUZZ_SANITIZER_FLAGS
    -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize=function -fno-sanitize-recover=all
    -fno-omit-frame-pointer)

if(PEMORA_FUZZ)
    if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
        message(FATAL_ERROR "PEMORA_FUZZ needs clang for libFuzzer: configure with "
                            "-DCMAKE_CXX_COMPILER=clang++-14 (scripts/fuzz.sh does).")
    endif()
    if(PEMORA_SANITIZE)
        message(FATAL_ERROR "PEMORA_FUZZ and PEMORA_SANITIZE are separate builds: set one.")
    endif()
    add_compile_options(${PEMORA_FUZZ_SANITIZER_FLAGS})
    add_link_options(-fsanitize=address,undefined)
endif()
