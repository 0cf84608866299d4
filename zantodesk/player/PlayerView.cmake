# The player window: the view, its information area and the models behind it (title scroll, time
# texts), the playback controller over the plug-in worker thread, and the control interface for
# outside controllers.
find_package(Qt6 REQUIRED COMPONENTS Core Gui Widgets)
add_library(zanto_playerview STATIC
  ${CMAKE_CURRENT_LIST_DIR}/CPlayerView.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CPlayerView.h
  ${CMAKE_CURRENT_LIST_DIR}/InfoDisplay.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TitleMarquee.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TimeText.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PlayerControlAdapter.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PlayerControlAdapter.h
  ${CMAKE_CURRENT_LIST_DIR}/PluginWorker.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PluginWorker.h
  ${CMAKE_CURRENT_LIST_DIR}/PlaybackController.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PlaybackController.h
  ${CMAKE_CURRENT_LIST_DIR}/PlaybackPrompt.h
  ${CMAKE_CURRENT_LIST_DIR}/WindowPrompt.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WindowPrompt.h
  ${CMAKE_CURRENT_LIST_DIR}/PlayerKeys.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PlayerReader.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PlayerKeys.h
  ${CMAKE_CURRENT_LIST_DIR}/PlayerReader.h)
set_target_properties(zanto_playerview PROPERTIES AUTOMOC ON)
target_link_libraries(zanto_playerview PUBLIC zanto_windows zanto_playercontrol zanto_pluginhost zanto_playqueue zanto_playlist zanto_skin zanto_ui Qt6::Widgets)

find_package(Qt6 REQUIRED COMPONENTS Test)
find_library(MP3LAME_LIBRARY mp3lame REQUIRED)
zanto_add_test(playerview_model_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/TitleMarqueeTest.cpp
  LIBS zanto_playerview)
zanto_add_test(playerview_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/PlayerViewTest.cpp ${CMAKE_CURRENT_LIST_DIR}/tests/PlayerKeysTest.cpp
  LIBS zanto_playerview Qt6::Test ${MP3LAME_LIBRARY}
  LABELS gui)
add_dependencies(playerview_tests mpegaud pcmwave pluginhost_fx_mpeg)
target_compile_definitions(playerview_tests PRIVATE
  MPEGAUD_PLUGIN="$<TARGET_FILE:mpegaud>" PCMWAVE_PLUGIN="$<TARGET_FILE:pcmwave>"
  FX_MPEG_PLUGIN="$<TARGET_FILE:pluginhost_fx_mpeg>")
