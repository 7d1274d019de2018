# The order in which a program names its shared libraries.
#
# The dynamic loader resolves each symbol that a library imports by asking the loaded libraries one after
# the other, the program first, then the libraries it names in the order it names them, then theirs. A
# program names its libraries in the order of its link line, which puts the C and C++ runtimes last, behind
# Qt Gui, X11 and the rest, so nearly every one of the ten thousand lookups of a start walked past a dozen
# libraries before it reached the runtimes or Qt Core. Programs name the libraries that hold most of the
# symbols looked up first: the C++ and C runtimes, Qt Core and SQLite. A start then does a tenth fewer
# instructions. What a symbol resolves to does not change: the only symbols those libraries share with
# the ones they now come before are identical copies (template instances that Qt Gui, Qt DBus and Qt Core
# each hold, the few C functions that libm holds as well), and the program's own symbols still come first.
#
# --as-needed keeps a library out of a program that uses none of its symbols (mold decides that for the
# whole link, wherever the library is named), so no program gains a library.
function(brelv_name_core_libraries_first)
    if(NOT MOLD_PROGRAM)
        return()
    endif()
    set(first)
    foreach(runtime libstdc++.so.6 libc.so.6)
        execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${runtime}
            OUTPUT_VARIABLE path OUTPUT_STRIP_TRAILING_WHITESPACE)
        # A compiler that does not know the file prints its bare name.
        if(IS_ABSOLUTE "${path}" AND EXISTS "${path}")
            list(APPEND first "${path}")
        endif()
    endforeach()
    list(APPEND first "$<TARGET_FILE:Qt6::Core>")
    foreach(lib ${SQLITE3_LINK_LIBRARIES})
        if(lib MATCHES "\\.so")
            list(APPEND first "${lib}")
        endif()
    endforeach()
    string(JOIN "," first_csv ${first})
    add_link_options("$<$<STREQUAL:$<TARGET_PROPERTY:TYPE>,EXECUTABLE>:LINKER:--push-state,--as-needed,${first_csv},--pop-state>")
endfunction()
