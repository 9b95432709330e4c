# The avrdude files the program ships in the resources of updater_core, read at run time as
#   :/assets/avrdude/linux/avrdude (macOS: :/assets/avrdude/macOS/avrdude)
#   :/assets/avrdude/avrdude.enc        (encrypted avrdude configuration)
#   :/assets/avrdude/Pemora01_V1200.enc (encrypted firmware image)
#
# Settings:
#   PEMORA_AVRDUDE           avrdude program to ship (default: the installed one)
#   PEMORA_AVRDUDE_CONF      clear configuration to encrypt (default: the installed avrdude's own)
#   PEMORA_FIRMWARE_HEX      clear firmware image to encrypt (default: the demo firmware)
#   PEMORA_AVRDUDE_CONF_ENC  ready-made encrypted configuration, shipped as it is when set
#   PEMORA_FIRMWARE_ENC      ready-made encrypted firmware image, shipped as it is when set
#
# Included after the pemora-encrypt-payload target exists. The encrypted files are made in
# ${PROJECT_BINARY_DIR}/avrdude and are made again when their clear file or the tool changes; the
# tool is rebuilt whenever the key material changes.

find_program(PEMORA_AVRDUDE avrdude DOC "avrdude program shipped in the program's resources")
if(NOT PEMORA_AVRDUDE)
    message(FATAL_ERROR "avrdude was not found: install it, or set PEMORA_AVRDUDE to the avrdude "
                        "program to ship.")
endif()

set(PEMORA_FIRMWARE_HEX "${PROJECT_SOURCE_DIR}/assets/firmware/demo-firmware.hex" CACHE FILEPATH
    "Clear firmware image (Intel HEX) encrypted into the shipped firmware payload")
set(PEMORA_AVRDUDE_CONF_ENC "" CACHE FILEPATH
    "Ready-made encrypted avrdude configuration shipped as it is (empty: encrypt PEMORA_AVRDUDE_CONF)")
set(PEMORA_FIRMWARE_ENC "" CACHE FILEPATH
    "Ready-made encrypted firmware image shipped as it is (empty: encrypt PEMORA_FIRMWARE_HEX)")

if(NOT PEMORA_AVRDUDE_CONF_ENC)
    # avrdude reads its configuration from its sysconfdir, which for the /usr prefix of a
    # distribution package is /etc and otherwise <prefix>/etc; some builds keep it beside the
    # program instead.
    get_filename_component(avrdude_bin_dir "${PEMORA_AVRDUDE}" DIRECTORY)
    get_filename_component(avrdude_prefix "${avrdude_bin_dir}" DIRECTORY)
    set(avrdude_conf_dirs "${avrdude_prefix}/etc" "${avrdude_prefix}/etc/avrdude" "${avrdude_bin_dir}")
    if(avrdude_prefix STREQUAL "/usr")
        list(PREPEND avrdude_conf_dirs "/etc")
    endif()
    find_file(PEMORA_AVRDUDE_CONF avrdude.conf PATHS ${avrdude_conf_dirs} NO_DEFAULT_PATH
        DOC "Clear avrdude configuration encrypted into the shipped configuration payload")
    if(NOT PEMORA_AVRDUDE_CONF)
        message(FATAL_ERROR "The configuration of ${PEMORA_AVRDUDE} was not found in "
                            "${avrdude_conf_dirs}: set PEMORA_AVRDUDE_CONF or PEMORA_AVRDUDE_CONF_ENC.")
    endif()
endif()

# Sets out_var to the payload to ship as name: the ready-made file when one is given, otherwise
# clear_file encrypted at build time.
function(pemora_payload name ready_made clear_file out_var)
    if(ready_made)
        if(NOT EXISTS "${ready_made}")
            message(FATAL_ERROR "The encrypted payload ${ready_made} does not exist.")
        endif()
        file(SIZE "${ready_made}" size)
        math(EXPR remainder "${size} % 16")
        if(size EQUAL 0 OR NOT remainder EQUAL 0)
            message(FATAL_ERROR "The encrypted payload ${ready_made} is not a whole number of "
                                "16-byte blocks (${size} bytes).")
        endif()
        set(${out_var} "${ready_made}" PARENT_SCOPE)
        return()
    endif()
    if(NOT EXISTS "${clear_file}")
        message(FATAL_ERROR "The file ${clear_file} to encrypt into ${name} does not exist.")
    endif()
    set(output "${PROJECT_BINARY_DIR}/avrdude/${name}")
    add_custom_command(OUTPUT "${output}"
        COMMAND ${CMAKE_COMMAND} -E make_directory "${PROJECT_BINARY_DIR}/avrdude"
        COMMAND pemora-encrypt-payload "${clear_file}" "${output}"
        DEPENDS pemora-encrypt-payload "${clear_file}"
        COMMENT "Encrypting ${clear_file} into avrdude/${name}"
        VERBATIM)
    set(${out_var} "${output}" PARENT_SCOPE)
endfunction()

pemora_payload(avrdude.enc "${PEMORA_AVRDUDE_CONF_ENC}" "${PEMORA_AVRDUDE_CONF}" avrdude_conf_payload)
pemora_payload(Pemora01_V1200.enc "${PEMORA_FIRMWARE_ENC}" "${PEMORA_FIRMWARE_HEX}" firmware_payload)

if(APPLE)
    set(avrdude_asset_key avrdude/macOS/avrdude)
else()
    set(avrdude_asset_key avrdude/linux/avrdude)
endif()
set_source_files_properties("${PEMORA_AVRDUDE}" PROPERTIES QT_RESOURCE_ALIAS ${avrdude_asset_key})
set_source_files_properties("${avrdude_conf_payload}" PROPERTIES QT_RESOURCE_ALIAS avrdude/avrdude.enc)
set_source_files_properties("${firmware_payload}" PROPERTIES
    QT_RESOURCE_ALIAS avrdude/Pemora01_V1200.enc)
qt_add_resources(updater_core "avrdude_payload"
    PREFIX "/assets"
    FILES "${PEMORA_AVRDUDE}" "${avrdude_conf_payload}" "${firmware_payload}"
)
# The terminal front end ships the same files, without the window's library; so does the build of
# it that tests hold at a stage of its write.
add_library(pemora_cli_payload STATIC)
qt_add_resources(pemora_cli_payload "avrdude_payload_cli"
    PREFIX "/assets"
    FILES "${PEMORA_AVRDUDE}" "${avrdude_conf_payload}" "${firmware_payload}"
)
target_link_libraries(pemora01-updater-cli PRIVATE pemora_cli_payload)
