# Key material of the encrypted payloads: the build encrypts the shipped payloads with it and
# compiles it into the program, which derives the AES key and IV from it at run time.
#
# The defaults below are development values and protect nothing. A release build sets its own:
#   cmake -DPEMORA_PASSPHRASE=<32 characters> -DPEMORA_KEY_SUFFIX=<5> -DPEMORA_IV_PREFIX=<5> ...
include_guard(GLOBAL)

set(PEMORA_PASSPHRASE "DevOnly-Pemora01-Passphrase-0001" CACHE STRING
    "Payload passphrase: 32 printable ASCII characters, no spaces")
set(PEMORA_KEY_SUFFIX "dvKey" CACHE STRING
    "Payload key suffix: 5 printable ASCII characters, no spaces")
set(PEMORA_IV_PREFIX "dvIV0" CACHE STRING
    "Payload IV prefix: 5 printable ASCII characters, no spaces")

# The values are secrets of a release build, so a failed check names the setting, never its value.
function(pemora_check_key_text name length)
    set(value "${${name}}")
    string(LENGTH "${value}" actual)
    if(NOT actual EQUAL length OR NOT value MATCHES "^[!-~]+$")
        message(FATAL_ERROR
            "${name} must be exactly ${length} printable ASCII characters without spaces "
            "(the value given has ${actual} bytes or other characters).")
    endif()
endfunction()

pemora_check_key_text(PEMORA_PASSPHRASE 32)
pemora_check_key_text(PEMORA_KEY_SUFFIX 5)
pemora_check_key_text(PEMORA_IV_PREFIX 5)

# Writes the key material as C++ string literals into a header in the build directory. The file
# changes only when a value changes, so the program and the encrypt tool rebuild, and the payloads
# are encrypted again, exactly then.
function(pemora_write_key_material_header path)
    foreach(name PEMORA_PASSPHRASE PEMORA_KEY_SUFFIX PEMORA_IV_PREFIX)
        string(REPLACE "\\" "\\\\" escaped "${${name}}")
        string(REPLACE "\"" "\\\"" escaped "${escaped}")
        set(${name}_LITERAL "\"${escaped}\"")
    endforeach()
    configure_file("${PROJECT_SOURCE_DIR}/src/cryptor/keymaterialvalues.h.in" "${path}" @ONLY)
endfunction()
