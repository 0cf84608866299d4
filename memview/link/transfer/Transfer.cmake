# The transfer engine's part of the link library: it fetches web addresses with libcurl, loaded
# on the first fetch (only its header is needed to build).
find_package(CURL REQUIRED)
target_include_directories(memview_link_transfer PRIVATE ${CURL_INCLUDE_DIRS})
target_link_libraries(memview_link PRIVATE ${CMAKE_DL_LIBS})

if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/tests/transfer/CMakeLists.txt)
  add_subdirectory(${CMAKE_CURRENT_SOURCE_DIR}/tests/transfer ${CMAKE_CURRENT_BINARY_DIR}/tests-transfer)
endif()
if(ZANTO_BENCHMARKS AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/bench/transfer/CMakeLists.txt)
  add_subdirectory(${CMAKE_CURRENT_SOURCE_DIR}/bench/transfer ${CMAKE_CURRENT_BINARY_DIR}/bench-transfer)
endif()

# Music that is not MPEG audio is converted to MP3 on its way to the player by the converter
# module, opened on the first file that needs it (Converter.h); it is built with the library.
target_link_libraries(memview_link PUBLIC zanto_convert_options)
add_dependencies(memview_link zanto_converter)
