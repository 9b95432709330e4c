# Precompiled headers, one per kind of target: the Qt Core layers (and the terminal program), the
# Widgets layers and the programs, and the tests. Each is made once, by a target of its own that
# compiles nothing else, and every target of its kind reuses it (REUSE_FROM), so that Qt's headers
# are read three times a build instead of once a file. The root helper src/portaccess uses none:
# what runs as root stays plain C++ without Qt.
#
# A target reuses a header only when every macro defined while it was made is defined alike for the
# target, and the macros the target defines besides do not change what the header means; otherwise
# GCC reads the header whole and says so (-Winvalid-pch). So each header is made with Qt Core's
# definitions alone, which every target of ours that reads one has, and with the include paths,
# not the definitions, of the other libraries it reads (a test of a Core layer does not define
# QT_GUI_LIB). The headers in cmake/pch/ hold only headers that branch on no macro a target of ours
# defines.
#
# GCC alone: clang (the fuzz build) records in a precompiled header the paths and times of the files
# it was made from, so one the compiler cache kept from a clone at another path would not load.
# -DCMAKE_DISABLE_PRECOMPILE_HEADERS=ON builds without them, which shows a file that forgot an
# include the header gave it.
include_guard(GLOBAL)

set(PEMORA_PRECOMPILED_HEADERS OFF)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND NOT CMAKE_DISABLE_PRECOMPILE_HEADERS)
    set(PEMORA_PRECOMPILED_HEADERS ON)
endif()

# pemora_make_precompiled_header(<kind> <header> <libraries>...)
# The target pemora_pch_<kind> that makes the header, with Qt Core and the include paths of
# <libraries>. Built only when a target of its kind is, and with the same options as those targets,
# which it gets from the top directory as they do.
function(pemora_make_precompiled_header kind header)
    set(target pemora_pch_${kind})
    # A target compiles at least one file; this one is empty.
    set(source ${CMAKE_CURRENT_BINARY_DIR}/${target}.cpp)
    file(CONFIGURE OUTPUT ${source} CONTENT "// Makes the precompiled header ${header}.\n")
    add_library(${target} OBJECT EXCLUDE_FROM_ALL ${source})
    target_link_libraries(${target} PRIVATE Qt6::Core)
    foreach(library ${ARGN})
        target_include_directories(${target} SYSTEM PRIVATE
            $<TARGET_PROPERTY:${library},INTERFACE_INCLUDE_DIRECTORIES>)
    endforeach()
    target_precompile_headers(${target} PRIVATE ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/pch/${header})
    set_target_properties(${target} PROPERTIES AUTOMOC OFF AUTOUIC OFF AUTORCC OFF)
endfunction()

if(PEMORA_PRECOMPILED_HEADERS)
    pemora_make_precompiled_header(core core.h QCoro::Core)
    pemora_make_precompiled_header(widgets widgets.h QCoro::Core Qt6::Gui Qt6::Widgets)
    pemora_make_precompiled_header(tests tests.h QCoro::Core Qt6::Gui Qt6::Widgets)
endif()

# pemora_reuse_precompiled_header(<kind> <target>...)
function(pemora_reuse_precompiled_header kind)
    if(NOT PEMORA_PRECOMPILED_HEADERS)
        return()
    endif()
    foreach(target ${ARGN})
        target_precompile_headers(${target} REUSE_FROM pemora_pch_${kind})
    endforeach()
endfunction()

# The kind of a library or program by the Qt it links, directly or through the layers it links:
# widgets, core, or nothing (no Qt, no precompiled header).
function(pemora_precompiled_header_kind target out)
    set(kind "")
    get_target_property(pending ${target} LINK_LIBRARIES)
    set(seen "")
    while(pending)
        list(POP_FRONT pending library)
        if(library IN_LIST seen)
            continue()
        endif()
        list(APPEND seen ${library})
        if(library MATCHES "^Qt6?::Widgets$")
            set(kind widgets)
            break()
        elseif(library MATCHES "^Qt6?::Core$")
            set(kind core)
        elseif(TARGET ${library})
            get_target_property(imported ${library} IMPORTED)
            get_target_property(links ${library} INTERFACE_LINK_LIBRARIES)
            if(NOT imported AND links)
                list(APPEND pending ${links})
            endif()
        endif()
    endwhile()
    set(${out} ${kind} PARENT_SCOPE)
endfunction()

# pemora_precompile_by_links(<target>...)
# Gives each target the header of its kind once its folder's CMakeLists.txt has named all it links.
function(pemora_precompile_by_links)
    foreach(target ${ARGN})
        cmake_language(EVAL CODE
            "cmake_language(DEFER CALL pemora_reuse_header_of_kind [[${target}]])")
    endforeach()
endfunction()

function(pemora_reuse_header_of_kind target)
    pemora_precompiled_header_kind(${target} kind)
    if(kind)
        pemora_reuse_precompiled_header(${kind} ${target})
    endif()
endfunction()
