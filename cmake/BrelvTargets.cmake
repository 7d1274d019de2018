# Shared compile settings and the per-subsystem library helper.

add_library(brelv_options INTERFACE)
target_compile_options(brelv_options INTERFACE -Wall -Wextra $<$<BOOL:${BRELV_WERROR}>:-Werror>)
# g++ 12 reports out-of-bounds accesses inside std::string's own inlined code that cannot happen
# (its bounds warnings are known to misfire there); they stay warnings, not errors.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(brelv_options INTERFACE
        -Wno-error=array-bounds -Wno-error=stringop-overflow -Wno-error=restrict)
    # In a batch of sources only the batch file is the main file, so a class of one source holding
    # that source's local types would be reported as if it were declared in a header.
    target_compile_options(brelv_options INTERFACE -Wno-subobject-linkage)
endif()
target_compile_definitions(brelv_options INTERFACE QT_NO_KEYWORDS)

# brelv_subsystem(<folder> [TYPE <type>] [LINK <targets>...])
# Builds every .cpp of src/<folder> into the library brelv_<folder>, static unless TYPE names another
# kind; a folder that has no sources yet becomes an interface library so that dependants still configure.
function(brelv_subsystem folder)
    cmake_parse_arguments(ARG "" "TYPE" "LINK" ${ARGN})
    if(NOT ARG_TYPE)
        set(ARG_TYPE STATIC)
    endif()
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS
        ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*.cpp
        ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*.h
        ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*.qrc)
    set(target brelv_${folder})
    list(FILTER sources INCLUDE REGEX "\\.(cpp|qrc)$")
    if(sources)
        add_library(${target} ${ARG_TYPE} ${sources})
        target_include_directories(${target} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
        target_link_libraries(${target} PUBLIC brelv_options ${ARG_LINK})
        # Batches of sources compiled as one: Qt's headers are read once per batch, not per file.
        # Helpers local to a source therefore need names of their own within the subsystem. A
        # precompiled header on top of the batches cost more to build and load than it saved.
        set_target_properties(${target} PROPERTIES UNITY_BUILD ${BRELV_UNITY} UNITY_BUILD_BATCH_SIZE 12)
    else()
        add_library(${target} INTERFACE)
        target_include_directories(${target} INTERFACE ${CMAKE_CURRENT_SOURCE_DIR})
        target_link_libraries(${target} INTERFACE brelv_options ${ARG_LINK})
    endif()
endfunction()

# brelv_moc_if_needed(<target> <source>...)
# A program of a few source files (a test program or a benchmark) runs Qt's code generators only when
# one of them declares a Qt object: the generators' step and its empty output file cost every program
# a compile, which with a precompiled header is a slow one.
function(brelv_moc_if_needed target)
    foreach(source ${ARGN})
        file(STRINGS ${source} qt_object_lines REGEX "Q_OBJECT|Q_GADGET|Q_NAMESPACE" LIMIT_COUNT 1)
        if(qt_object_lines)
            return()
        endif()
    endforeach()
    set_target_properties(${target} PROPERTIES AUTOMOC OFF AUTORCC OFF)
endfunction()

# brelv_unity_by_folder(<target> <base_dir> <sources>...)
# Batches the target's sources folder by folder, so that adding or removing a source changes one
# batch only: each folder (below <base_dir>) is split into a power of two of groups, about 12 sources
# each, and a source's group follows from a hash of its file name, not from its place in a list.
function(brelv_unity_by_folder target base_dir)
    set(sources ${ARGN})
    list(FILTER sources INCLUDE REGEX "\\.cpp$")
    set(folder_keys)
    foreach(src ${sources})
        file(RELATIVE_PATH rel ${base_dir} ${src})
        get_filename_component(dir ${rel} DIRECTORY)
        string(MAKE_C_IDENTIFIER "${dir}" key)
        list(APPEND folder_${key} ${src})
        list(APPEND folder_keys ${key})
    endforeach()
    list(REMOVE_DUPLICATES folder_keys)
    foreach(key ${folder_keys})
        list(LENGTH folder_${key} count)
        set(groups 1)
        math(EXPR capacity "${groups} * 12")
        while(count GREATER capacity)
            math(EXPR groups "${groups} * 2")
            math(EXPR capacity "${groups} * 12")
        endwhile()
        foreach(src ${folder_${key}})
            get_filename_component(name ${src} NAME)
            string(MD5 hash ${name})
            string(SUBSTRING ${hash} 0 6 hash)
            math(EXPR group "0x${hash} % ${groups}")
            set_source_files_properties(${src} PROPERTIES UNITY_GROUP "${key}_${group}")
        endforeach()
    endforeach()
    set_target_properties(${target} PROPERTIES UNITY_BUILD ${BRELV_UNITY} UNITY_BUILD_MODE GROUP)
endfunction()
