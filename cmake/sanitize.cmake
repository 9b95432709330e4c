# PEMORA_SANITIZE=ON builds everything with GCC's AddressSanitizer and UndefinedBehaviorSanitizer
# (scripts/sanitize.sh). Included from the top CMakeLists.txt before any target is made, so that
# every target of the project gets the flags.
include_guard(GLOBAL)

option(PEMORA_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)

set(PEMORA_SANITIZER_FLAGS -fsanitize=address,undefined -fno-omit-frame-pointer)

if(PEMORA_SANITIZE)
    add_compile_options(${PEMORA_SANITIZER_FLAGS})
    add_link_options(${PEMORA_SANITIZER_FLAGS})
endif()

# pemora_without_sanitizers(<target>)
# Builds a target without the sanitizer flags: a library preloaded into a program that is not
# instrumented (avrdude) cannot carry the ASan runtime, which must be the first library loaded.
# Call right after the target is made.
function(pemora_without_sanitizers target)
    foreach(property COMPILE_OPTIONS LINK_OPTIONS)
        get_target_property(options ${target} ${property})
        if(options)
            list(REMOVE_ITEM options ${PEMORA_SANITIZER_FLAGS} ${PEMORA_FUZZ_SANITIZER_FLAGS})
            set_target_properties(${target} PROPERTIES ${property} "${options}")
        endif()
    endforeach()
endfunction()
