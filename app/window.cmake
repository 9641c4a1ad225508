# The window program `lodrin`: the main window and the Qt services in a library the window
# tests share, the program start in the executable, and its install rules.
find_package(Qt6 REQUIRED COMPONENTS Widgets)
include(GNUInstallDirs)

lodrin_add_library(lodrin_window
  SOURCES Main.cpp Main.h qt_services.cpp qt_services.h resources/lodrin.xpm
  DEPS lodrin_app lodrin_platform Qt6::Widgets)
set_target_properties(lodrin_window PROPERTIES AUTOMOC ON)

add_executable(lodrin lodrin_main.cpp)
target_link_libraries(lodrin PRIVATE lodrin_window lodrin_app Qt6::Widgets lodrin_warnings)
set_target_properties(lodrin PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR})

# The icon as a PNG for the desktop, drawn from the same picture the window uses.
add_executable(lodrin_icon_png resources/make_icon_png.cpp)
target_include_directories(lodrin_icon_png PRIVATE ${PROJECT_SOURCE_DIR})
target_link_libraries(lodrin_icon_png PRIVATE Qt6::Gui lodrin_warnings)
add_custom_command(OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/lodrin.png
  COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=0 $<TARGET_FILE:lodrin_icon_png> ${CMAKE_CURRENT_BINARY_DIR}/lodrin.png
  DEPENDS lodrin_icon_png
  COMMENT "Drawing the program icon")
add_custom_target(lodrin_icon ALL DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/lodrin.png)

install(TARGETS lodrin RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/lodrin.png
  DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/32x32/apps)
install(FILES resources/lodrin.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
