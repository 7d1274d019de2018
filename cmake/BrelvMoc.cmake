# Qt's moc reads every header that a scanned header includes, and CMake passes it the compiler's own
# include folders beside the target's: each of the several hundred headers it scans then makes it
# preprocess the standard library again, two thirds of its time in a build, for the same output (the
# classes it looks for live in our headers and Qt's). Every target's moc runs through a small wrapper
# that leaves those folders out.

get_target_property(moc_executable Qt6::moc LOCATION)
string(REPLACE ";" " " moc_dropped_dirs "${CMAKE_CXX_IMPLICIT_INCLUDE_DIRECTORIES}")
set(brelv_moc_wrapper ${CMAKE_BINARY_DIR}/moc-wrapper.sh)
configure_file(${CMAKE_CURRENT_LIST_DIR}/moc-wrapper.sh.in ${brelv_moc_wrapper} @ONLY
    FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

# brelv_moc_through_wrapper(<dir>): every target under <dir> that runs moc runs it through the wrapper.
function(brelv_moc_through_wrapper dir)
    get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target ${targets})
        get_target_property(automoc ${target} AUTOMOC)
        if(automoc)
            set_target_properties(${target} PROPERTIES AUTOMOC_EXECUTABLE ${brelv_moc_wrapper})
        endif()
    endforeach()
    get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    foreach(subdir ${subdirs})
        brelv_moc_through_wrapper(${subdir})
    endforeach()
endfunction()
