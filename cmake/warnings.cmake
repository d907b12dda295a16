# The warnings every program and library of the tree is built with, stated by each target:
# entrena_warnings(TARGET) after its add_library/add_executable. A target may add or relax a
# warning of its own after it; entrena_check_warnings() at the end of the top-level file fails
# the configure for a target that states none.
function(entrena_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow -Werror)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    # g++ 12 at -O3 reports overlapping copies inside std::string's own operator+ (GCC bug
    # 105329): a false alarm in the library, not in this code.
    target_compile_options(${target} PRIVATE -Wno-restrict)
  endif()
  set_target_properties(${target} PROPERTIES ENTRENA_WARNINGS ON)
endfunction()

function(entrena_check_warnings dir)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target ${targets})
    get_target_property(type ${target} TYPE)
    if(type MATCHES "^(STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY|EXECUTABLE)$")
      get_target_property(stated ${target} ENTRENA_WARNINGS)
      if(NOT stated)
        message(FATAL_ERROR "${target} (in ${dir}) states no warnings: "
                            "add entrena_warnings(${target}) after it is made")
      endif()
    endif()
  endforeach()
  get_property(folders DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(folder ${folders})
    entrena_check_warnings(${folder})
  endforeach()
endfunction()
