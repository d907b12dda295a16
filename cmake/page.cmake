# The browser page, one build for both front ends: its npm packages from package-lock.json with
# `npm ci` (into the page's node_modules, without running any package's install scripts; one at a
# time over the shared folder, whichever build tree asks), then TypeScript bundled by esbuild into
# ${PROJECT_BINARY_DIR}/web. Sets PAGE_SOURCE and PAGE_OUT for the caller.
function(entrena_page_build)
  find_program(ENTRENA_NODE node)
  find_program(ENTRENA_NPM npm)
  if(NOT ENTRENA_NODE OR NOT ENTRENA_NPM)
    message(FATAL_ERROR "the browser page needs Node.js and npm (scripts/install-deps installs them)")
  endif()
  set(source ${PROJECT_SOURCE_DIR}/hosts/web/page)
  set(out ${PROJECT_BINARY_DIR}/web)
  set(stamp ${CMAKE_CURRENT_BINARY_DIR}/npm-ci.stamp)
  add_custom_command(
    OUTPUT ${stamp}
    COMMAND flock ${source}/package-lock.json
            ${ENTRENA_NPM} ci --ignore-scripts --no-audit --no-fund --loglevel=error
    COMMAND ${CMAKE_COMMAND} -E touch ${stamp}
    WORKING_DIRECTORY ${source}
    DEPENDS ${source}/package.json ${source}/package-lock.json
    COMMENT "Installing the page's npm packages (npm ci)")
  file(GLOB_RECURSE files CONFIGURE_DEPENDS ${source}/src/*)
  add_custom_command(
    OUTPUT ${out}/index.html
    COMMAND ${ENTRENA_NODE} ${source}/build.mjs ${out}
    WORKING_DIRECTORY ${source}
    DEPENDS ${stamp} ${files} ${source}/build.mjs
    COMMENT "Building the browser page")
  set(PAGE_SOURCE ${source} PARENT_SCOPE)
  set(PAGE_OUT ${out} PARENT_SCOPE)
endfunction()
