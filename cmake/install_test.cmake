# Installs the build into a fresh prefix, then runs the installed program from / (it must find
# its content under the prefix), and a copy of the program alone (it must say where it looked).
# -DBUILD=the build folder -DPREFIX=an empty scratch folder
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD} --prefix ${PREFIX}
                RESULT_VARIABLE rc OUTPUT_QUIET)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${rc}")
endif()
foreach(file bin/entrena share/entrena/content/app.json share/entrena/web/index.html)
  if(NOT EXISTS ${PREFIX}/${file})
    message(FATAL_ERROR "not installed: ${file}")
  endif()
endforeach()

execute_process(COMMAND ${PREFIX}/bin/entrena --fresh check WORKING_DIRECTORY /
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0 OR NOT out MATCHES "^content is valid")
  message(FATAL_ERROR "the installed entrena --fresh check from /: ${rc}\n${out}${err}")
endif()

file(MAKE_DIRECTORY ${PREFIX}/alone/bin)
file(COPY ${PREFIX}/bin/entrena DESTINATION ${PREFIX}/alone/bin)
execute_process(COMMAND ${PREFIX}/alone/bin/entrena check WORKING_DIRECTORY /
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
set(expected "entrena: found no content: looked for app.json in ${PREFIX}/alone/share/entrena/content (give the folder with --content DIR)\n")
if(NOT rc EQUAL 2 OR NOT err STREQUAL expected)
  message(FATAL_ERROR "a copy of the program alone: ${rc}\n${out}${err}\nexpected: ${expected}")
endif()
file(REMOVE_RECURSE ${PREFIX})
