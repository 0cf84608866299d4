# The player's control interface for outside controllers: one place compiles its meta-object, so the
# player window and the controllers (media keys, desktop media controls) link the same one.
find_package(Qt6 REQUIRED COMPONENTS Core)
add_library(zanto_playercontrol STATIC ${CMAKE_CURRENT_LIST_DIR}/PlayerControl.h)
set_target_properties(zanto_playercontrol PROPERTIES AUTOMOC ON LINKER_LANGUAGE CXX)
target_include_directories(zanto_playercontrol PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(zanto_playercontrol PUBLIC zanto_playqueue Qt6::Core)
