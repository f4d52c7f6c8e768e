# Manual pages and changelogs, compressed as Debian wants them: gzip -9, and
# without a name or time stamp in the header, so that builds are reproducible.
find_program(GZIP gzip REQUIRED)
function(trovik_gzip source output)
    add_custom_command(OUTPUT ${output}
        COMMAND ${GZIP} -9nc ${source} > ${output}
        DEPENDS ${source} VERBATIM)
endfunction()
