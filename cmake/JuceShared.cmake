# One static library of the JUCE modules, shared by the app, the tests and the benchmarks.
find_package(JUCE 7.0.5 EXACT CONFIG REQUIRED)

# Debian's JUCE has its bundled codecs removed: link the system ones.
pkg_check_modules(JUCE_SYSLIBS REQUIRED IMPORTED_TARGET
  alsa freetype2 x11 xext xinerama xrandr gl flac vorbis vorbisenc vorbisfile ogg libpng libjpeg zlib)
pkg_check_modules(TAVO_FFMPEG REQUIRED IMPORTED_TARGET libavformat libavcodec libswscale libavutil)

add_library(juce_shared STATIC)
target_link_libraries(juce_shared
  PRIVATE
    juce::juce_core juce::juce_events juce::juce_data_structures
    juce::juce_audio_basics juce::juce_audio_devices juce::juce_audio_formats
    juce::juce_audio_processors juce::juce_audio_utils
    juce::juce_graphics juce::juce_gui_basics juce::juce_gui_extra juce::juce_opengl
  PUBLIC
    juce::juce_recommended_config_flags
    PkgConfig::JUCE_SYSLIBS
    ${CMAKE_DL_LIBS} Threads::Threads)

target_compile_definitions(juce_shared
  PUBLIC
    JUCE_PLUGINHOST_LV2=1
    JUCE_PLUGINHOST_VST3=1
    JUCE_PLUGINHOST_AU=0
    JUCE_JACK=1
    JUCE_ALSA=1
    JUCE_WEB_BROWSER=0
    JUCE_USE_CURL=0
    JUCE_MODAL_LOOPS_PERMITTED=1
    JUCE_USE_MP3AUDIOFORMAT=1
    JUCE_DISPLAY_SPLASH_SCREEN=0
    JUCE_REPORT_APP_USAGE=0
    JUCE_STANDALONE_APPLICATION=1
    JUCE_GLOBAL_MODULE_SETTINGS_INCLUDED=1
  INTERFACE
    $<TARGET_PROPERTY:juce_shared,COMPILE_DEFINITIONS>)
# Tavo's JACK client is "Tavo" in every patchbay (JUCE's own default is "JUCEJack"). JUCE reads the name from this
# setting in its audio devices module alone; set there only, it leaves every other file's build as it was.
get_target_property(juce_audio_devices_sources juce::juce_audio_devices INTERFACE_SOURCES)
foreach(source ${juce_audio_devices_sources})
  if(source MATCHES "juce_audio_devices\\.cpp$")
    set_source_files_properties(${source} PROPERTIES COMPILE_DEFINITIONS "JUCE_JACK_CLIENT_NAME=\"Tavo\"")
  endif()
endforeach()
target_include_directories(juce_shared INTERFACE $<TARGET_PROPERTY:juce_shared,INCLUDE_DIRECTORIES>)
set_target_properties(juce_shared PROPERTIES INTERPROCEDURAL_OPTIMIZATION OFF)
