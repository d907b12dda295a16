find_package(GTest REQUIRED)
include(GoogleTest)

# One test program per layer; every file in the folder joins it.
foreach(layer engine app hosts)
  file(GLOB_RECURSE TEST_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/${layer}/*.cpp)
  if(TEST_SOURCES)
    add_executable(${layer}_tests ${TEST_SOURCES})
    entrena_warnings(${layer}_tests)
    target_link_libraries(${layer}_tests PRIVATE entrena_cli GTest::gtest GTest::gmock GTest::gtest_main)
    target_compile_definitions(${layer}_tests PRIVATE
      ENTRENA_FIXTURES="${CMAKE_SOURCE_DIR}/tests/fixtures"
      ENTRENA_BINARY="$<TARGET_FILE:entrena>")
    gtest_discover_tests(${layer}_tests DISCOVERY_TIMEOUT 60 PROPERTIES LABELS unit)
  endif()
endforeach()

include(${CMAKE_SOURCE_DIR}/cmake/journeys.cmake)
entrena_journeys(e2e $<TARGET_FILE:entrena> e2e)

# The layering: a file that includes a header of a folder it may not use fails this test.
add_test(NAME layers COMMAND python3 ${CMAKE_SOURCE_DIR}/scripts/check-layers ${CMAKE_SOURCE_DIR})
set_tests_properties(layers PROPERTIES LABELS unit)

# A Reflect whose signature does not fit the registered class fails to compile: each case of
# tests/compile/reflect_signature.cpp is compiled alone and must stop at the registry's message;
# the matching case shows that the file compiles otherwise.
foreach(case MATCHING INHERITED_FROM_BASE OTHER_CLASS NOT_STATIC EXTRA_PARAMETER)
  add_test(NAME compile.reflect.${case}
           COMMAND ${CMAKE_CXX_COMPILER} -std=c++20 -fsyntax-only -I${CMAKE_SOURCE_DIR} -D${case}
                   ${CMAKE_SOURCE_DIR}/tests/compile/reflect_signature.cpp)
  if(NOT case STREQUAL "MATCHING")
    set_tests_properties(compile.reflect.${case} PROPERTIES
      PASS_REGULAR_EXPRESSION "Reflect does not take engine::TypeInfo<T>&")
  endif()
  set_tests_properties(compile.reflect.${case} PROPERTIES LABELS unit)
endforeach()

# The generated scenes match their generator and the registry this build describes.
add_test(NAME make-scenes
         COMMAND python3 ${CMAKE_SOURCE_DIR}/scripts/make-scenes --check --entrena $<TARGET_FILE:entrena>)
set_tests_properties(make-scenes PROPERTIES LABELS unit)

# The generated assets match their generator; the tips video's slides keep their words inside
# the frame (measured as drawn).
add_test(NAME make-assets COMMAND python3 ${CMAKE_SOURCE_DIR}/scripts/make-assets --check)
add_test(NAME make-assets.slides
         COMMAND python3 ${CMAKE_SOURCE_DIR}/tests/scripts/make_assets_slides_test.py)
set_tests_properties(make-assets make-assets.slides PROPERTIES LABELS unit)

# Formatting: every tracked source file as .clang-format lays it out.
add_test(NAME format
         COMMAND sh -c "git ls-files -z '*.cpp' '*.hpp' | xargs -0 clang-format --dry-run --Werror"
         WORKING_DIRECTORY ${CMAKE_SOURCE_DIR})
set_tests_properties(format PROPERTIES LABELS unit)

# `cmake --install` gives a program that runs from any folder on its installed content.
add_test(NAME install COMMAND ${CMAKE_COMMAND} -DBUILD=${CMAKE_BINARY_DIR}
                              -DPREFIX=${CMAKE_BINARY_DIR}/install-test -P ${CMAKE_SOURCE_DIR}/cmake/install_test.cmake)
set_tests_properties(install PROPERTIES LABELS unit)
