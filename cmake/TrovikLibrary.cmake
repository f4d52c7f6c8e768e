# One static library per folder of the sources, which builds on the
# libraries it names and on nothing else:
#
#   trovik_library(NAME FOLDER folder SOURCES file... [PUBLIC lib...] [PRIVATE lib...])
#
# Sources include headers by their path from the root ("files/save_file.h").
# A library's include path holds its own folder and, through the libraries it
# links, theirs, and no other: a folder that includes one it does not build
# on fails to compile. Every library takes the project's compile options.
# The sources' root, wherever the including project stands.
get_filename_component(TROVIK_SOURCE_ROOT ${CMAKE_CURRENT_LIST_DIR}/.. ABSOLUTE)

function(trovik_library name)
    cmake_parse_arguments(PARSE_ARGV 1 arg "" "FOLDER" "SOURCES;PUBLIC;PRIVATE")
    if(NOT arg_FOLDER)
        message(FATAL_ERROR "trovik_library(${name}): FOLDER is missing")
    endif()
    if(arg_SOURCES)
        add_library(${name} STATIC ${arg_SOURCES})
        set(scope PUBLIC)
    else()
        add_library(${name} INTERFACE)
        set(scope INTERFACE)
    endif()
    set(stage ${PROJECT_BINARY_DIR}/include/${name})
    get_filename_component(parent ${stage}/${arg_FOLDER} DIRECTORY)
    file(MAKE_DIRECTORY ${parent})
    file(CREATE_LINK ${TROVIK_SOURCE_ROOT}/${arg_FOLDER} ${stage}/${arg_FOLDER} SYMBOLIC)
    target_include_directories(${name} ${scope} ${stage})
    if(arg_SOURCES)
        target_link_libraries(${name} PUBLIC ${arg_PUBLIC} PRIVATE ${arg_PRIVATE} trovik_options)
    else()
        target_link_libraries(${name} INTERFACE ${arg_PUBLIC})
    endif()
endfunction()
