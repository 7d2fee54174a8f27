# cmake -DHELP2MAN=… -DPROGRAM=… -DOUTPUT=… -DDOCDIR=… -P manpage.cmake
# The manual page of one installed program, made by help2man from its --help and --version.
# The page's one-line summary is the first sentence of the description --help prints under
# its usage line; the program is found through PATH, so the page names it without the
# build folder.
get_filename_component(dir ${PROGRAM} DIRECTORY)
get_filename_component(name ${PROGRAM} NAME)
set(env ${CMAKE_COMMAND} -E env --unset=DISPLAY --unset=WAYLAND_DISPLAY --unset=QT_QPA_PLATFORM
    LC_ALL=C.UTF-8 "PATH=${dir}:$ENV{PATH}")
execute_process(COMMAND ${env} ${name} --help OUTPUT_VARIABLE help RESULT_VARIABLE status
                ERROR_QUIET)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${name} --help ended with ${status}")
endif()
string(REGEX MATCH "^Usage: [^\n]*\n([^\n]+(\n[^\n]+)*)" paragraph "${help}")
if(NOT paragraph)
  message(FATAL_ERROR "${name} --help prints no description under its usage line")
endif()
string(REPLACE "\n" " " summary "${CMAKE_MATCH_1}")
string(REGEX REPLACE "\\. .*$" "" summary "${summary}")
string(REGEX REPLACE "[.:]$" "" summary "${summary}")
get_filename_component(output_dir ${OUTPUT} DIRECTORY)
file(MAKE_DIRECTORY ${output_dir})
# The name line goes in through an include file: help2man takes its arguments for Latin-1.
set(include ${OUTPUT}.h2m)
file(WRITE ${include} "[NAME]\n${name} \\- ${summary}\n"
     "[SEE ALSO]\nThe user's guide: ${DOCDIR}/README.md; the file formats and protocols:\n"
     "the documents in ${DOCDIR}/docs.\n")
execute_process(COMMAND ${env} ${HELP2MAN} --no-info --locale=C.UTF-8 --section=1
                        --include=${include} --output=${OUTPUT} ${name}
                RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "help2man could not make the page of ${name}")
endif()
