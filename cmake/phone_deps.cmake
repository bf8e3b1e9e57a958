# Debian's header-only libraries for the phone build. The compiler must not see the host's other
# headers, so each library's folder is reached through a link in a folder of its own; the compiled
# parts of spdlog and fmt come from their headers.
set(IDLE_HOST_HEADERS ${CMAKE_BINARY_DIR}/host-headers)
file(MAKE_DIRECTORY ${IDLE_HOST_HEADERS})
foreach(dir spdlog fmt toml++ nlohmann)
  if(NOT EXISTS /usr/include/${dir})
    message(FATAL_ERROR "/usr/include/${dir} is missing: ./dev installs the Debian package that has it")
  endif()
  file(CREATE_LINK /usr/include/${dir} ${IDLE_HOST_HEADERS}/${dir} SYMBOLIC)
endforeach()

add_library(idle_host_headers INTERFACE)
target_include_directories(idle_host_headers SYSTEM INTERFACE ${IDLE_HOST_HEADERS})
target_compile_definitions(idle_host_headers INTERFACE SPDLOG_HEADER_ONLY FMT_HEADER_ONLY
                                                       SPDLOG_NO_THREAD_ID TOML_HEADER_ONLY=1)
foreach(target spdlog::spdlog tomlplusplus::tomlplusplus nlohmann_json::nlohmann_json)
  add_library(${target} ALIAS idle_host_headers)
endforeach()
# No threads in the page: the browser layer makes every wait an asynchronous request.
add_library(idle_no_threads INTERFACE)
add_library(Threads::Threads ALIAS idle_no_threads)

# em++'s JavaScript optimiser needs acorn, which Debian keeps in its own folder of Node modules; a
# Node.js from elsewhere does not look there.
find_path(IDLE_ACORN_DIR acorn/package.json PATHS /usr/share/nodejs /usr/lib/nodejs NO_DEFAULT_PATH
          NO_CMAKE_FIND_ROOT_PATH)
if(NOT IDLE_ACORN_DIR)
  message(FATAL_ERROR "acorn for em++ not found: ./dev installs node-acorn")
endif()
set(CMAKE_CXX_LINKER_LAUNCHER ${CMAKE_COMMAND} -E env "NODE_PATH=${IDLE_ACORN_DIR}")
