# Journeys: every tests/e2e/{shipped,fixtures}/*.script runs through `entrena run`. A first line
# "# args: ..." gives the options (paths relative to the source folder), and a line
# "# exit: N" the exit code the script expects (default 0).
# entrena_journeys(PREFIX PROGRAM LABEL [EXCLUDE REGEX]) adds PREFIX.GROUP.NAME for each script
# (those matching REGEX left out), run by PROGRAM through cmake/run_e2e.cmake.
function(entrena_journeys prefix program label)
  cmake_parse_arguments(ARG "" "EXCLUDE" "" ${ARGN})
  file(GLOB scripts CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/e2e/*/*.script)
  if(ARG_EXCLUDE)
    list(FILTER scripts EXCLUDE REGEX "${ARG_EXCLUDE}")
  endif()
  foreach(script ${scripts})
    get_filename_component(name ${script} NAME_WE)
    get_filename_component(group ${script} DIRECTORY)
    get_filename_component(group ${group} NAME)
    file(STRINGS ${script} header LIMIT_COUNT 5)
    set(args "")
    set(exit_code 0)
    foreach(line ${header})
      if(line MATCHES "^# args: (.*)$")
        separate_arguments(args UNIX_COMMAND "${CMAKE_MATCH_1}")
      elseif(line MATCHES "^# exit: ([0-9]+)$")
        set(exit_code ${CMAKE_MATCH_1})
      endif()
    endforeach()
    add_test(NAME ${prefix}.${group}.${name}
             COMMAND ${CMAKE_COMMAND} -DBIN=${program} -DSCRIPT=${script} "-DARGS=${args}"
                     -DEXIT=${exit_code} -DWORK=${PROJECT_BINARY_DIR}/${prefix}/${group}.${name}
                     -P ${PROJECT_SOURCE_DIR}/cmake/run_e2e.cmake
             WORKING_DIRECTORY ${PROJECT_SOURCE_DIR})
    set_tests_properties(${prefix}.${group}.${name} PROPERTIES LABELS ${label})
  endforeach()
endfunction()
