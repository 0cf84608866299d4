# Decoder plug-ins: how one is built, and the one list of the plug-ins the program ships.
#
# zanto_add_plugin(NAME SOURCES ... [LIBS ...] [OUTPUT_DIRECTORY dir])
# A decoder plug-in: a loadable module "<name>.hma" in bin/Plug-in (or OUTPUT_DIRECTORY) that
# exports the fifteen functions of the contract and nothing else, so that several plug-ins (each
# with its own copy of the shared code) load side by side. A plug-in built into bin/Plug-in is one
# the program ships: it joins the global property ZANTO_PLUGINS, which installation, the program's
# build dependencies, the package test and the contract test read. Plug-ins built elsewhere (test
# fixtures) stay off that list.
set(ZANTO_HMA_EXPORT_MAP ${PROJECT_SOURCE_DIR}/plugins/contract/exports.map)
set_property(GLOBAL PROPERTY ZANTO_PLUGINS "")

function(zanto_add_plugin name)
  cmake_parse_arguments(P "" "OUTPUT_DIRECTORY" "SOURCES;LIBS" ${ARGN})
  if(NOT P_OUTPUT_DIRECTORY)
    set(P_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin/Plug-in)
    set_property(GLOBAL APPEND PROPERTY ZANTO_PLUGINS ${name})
  endif()
  add_library(${name} MODULE ${P_SOURCES})
  target_link_libraries(${name} PRIVATE hma_contract ${P_LIBS})
  target_compile_definitions(${name} PRIVATE HMA_BUILDING_PLUGIN)
  target_link_options(${name} PRIVATE
    -Wl,--version-script=${ZANTO_HMA_EXPORT_MAP} -Wl,--exclude-libs,ALL)
  if(NOT ZANTO_SANITIZE)
    target_link_options(${name} PRIVATE -Wl,--no-undefined)
  endif()
  set_target_properties(${name} PROPERTIES
    PREFIX "" SUFFIX ".hma"
    C_VISIBILITY_PRESET hidden CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON
    LINK_DEPENDS ${ZANTO_HMA_EXPORT_MAP}
    LIBRARY_OUTPUT_DIRECTORY ${P_OUTPUT_DIRECTORY})
endfunction()

# Calls command(argument) once the top folder has been read; the argument is taken now (a deferred
# call would otherwise read the variable then).
function(_zanto_defer command argument)
  cmake_language(EVAL CODE
    "cmake_language(DEFER DIRECTORY [[${PROJECT_SOURCE_DIR}]] CALL ${command} [[${argument}]])")
endfunction()

# The shipped plug-ins, in the order they were added.
function(zanto_plugins out)
  get_property(plugins GLOBAL PROPERTY ZANTO_PLUGINS)
  set(${out} ${plugins} PARENT_SCOPE)
endfunction()

# zanto_depends_on_plugins(TARGET): TARGET is built after every shipped plug-in (a program that
# loads them from bin/Plug-in, a test that runs them). Any folder may call it, before or after the
# plug-ins are added: the dependencies are made once the whole tree has been read.
function(zanto_depends_on_plugins target)
  _zanto_defer(_zanto_depend_on_plugins ${target})
endfunction()
function(_zanto_depend_on_plugins target)
  zanto_plugins(plugins)
  if(plugins)
    add_dependencies(${target} ${plugins})
  endif()
endfunction()

# zanto_write_plugin_list(FILE): writes FILE at generation time, one line per shipped plug-in,
# `{"<name>", "<path of the built .hma>"},`, for a C++ array initializer in a test that runs every
# plug-in.
function(zanto_write_plugin_list file)
  _zanto_defer(_zanto_write_plugin_list ${file})
endfunction()
function(_zanto_write_plugin_list file)
  zanto_plugins(plugins)
  set(lines "")
  foreach(plugin ${plugins})
    string(APPEND lines "{\"${plugin}\", \"$<TARGET_FILE:${plugin}>\"},\n")
  endforeach()
  file(GENERATE OUTPUT ${file} CONTENT "${lines}")
endfunction()
