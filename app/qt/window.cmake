# The Qt window program `lodrin`: the main window and the Qt services in a library the window
# tests share, the program start in the executable, and its install rules.
find_package(Qt6 REQUIRED COMPONENTS Widgets)
include(GNUInstallDirs)
set(qt_dir ${CMAKE_CURRENT_LIST_DIR})

lodrin_add_library(lodrin_window
  SOURCES ${qt_dir}/Main.cpp ${qt_dir}/Main.h ${qt_dir}/qt_services.cpp ${qt_dir}/qt_services.h
    ${qt_dir}/resources/lodrin.xpm
  DEPS lodrin_app lodrin_platform Qt6::Widgets)
set_target_properties(lodrin_window PROPERTIES AUTOMOC ON)

# The window as a module (lodrin-window.so) that the program loads only when it shows the
# window: a conversion from the command line starts without the toolkit's libraries. The
# module's copies of the project libraries stay private to it.
add_library(lodrin_window_module MODULE ${qt_dir}/window_module.cpp ${qt_dir}/window_module.h)
target_link_libraries(lodrin_window_module PRIVATE lodrin_window lodrin_warnings)
target_link_options(lodrin_window_module PRIVATE -Wl,--exclude-libs,ALL -Wl,-Bsymbolic -Wl,--no-undefined)
set_target_properties(lodrin_window_module PROPERTIES
  OUTPUT_NAME lodrin-window PREFIX "" SUFFIX ".so"
  LIBRARY_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}
  CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)

# The module is private to the program: in the multiarch folder where Debian keeps such files
# (/usr/lib/x86_64-linux-gnu/lodrin), which the dynamic linker's cache never looks into, so the
# package needs no ldconfig call for it.
if(CMAKE_LIBRARY_ARCHITECTURE AND CMAKE_INSTALL_LIBDIR STREQUAL "lib")
  set(LODRIN_MODULE_DIR lib/${CMAKE_LIBRARY_ARCHITECTURE}/lodrin)
else()
  set(LODRIN_MODULE_DIR ${CMAKE_INSTALL_LIBDIR}/lodrin)
endif()
file(RELATIVE_PATH LODRIN_MODULE_RELDIR ${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}
  ${CMAKE_INSTALL_PREFIX}/${LODRIN_MODULE_DIR})
set(LODRIN_MODULE_RELDIR ${LODRIN_MODULE_RELDIR} CACHE INTERNAL "The window module's folder relative to the program's")
lodrin_add_library(lodrin_window_loader
  SOURCES ${qt_dir}/window_loader.cpp ${qt_dir}/window_loader.h DEPS ${CMAKE_DL_LIBS})
target_compile_definitions(lodrin_window_loader PRIVATE LODRIN_WINDOW_MODULE_RELDIR="${LODRIN_MODULE_RELDIR}")

add_executable(lodrin ${qt_dir}/lodrin_main.cpp)
target_link_libraries(lodrin PRIVATE lodrin_app lodrin_window_loader lodrin_warnings)
set_target_properties(lodrin PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR})
add_dependencies(lodrin lodrin_window_module)

# The icon as PNGs for the desktop, drawn from the same picture the window uses: the 32 x 32
# picture itself (lodrin.png) and larger ones drawn from it (lodrin-48.png, ...).
add_executable(lodrin_icon_png ${qt_dir}/resources/make_icon_png.cpp)
target_include_directories(lodrin_icon_png PRIVATE ${PROJECT_SOURCE_DIR})
target_link_libraries(lodrin_icon_png PRIVATE Qt6::Gui lodrin_warnings)
set(LODRIN_ICON_SIZES 32 48 128 256)
set(icon_files)
foreach(size IN LISTS LODRIN_ICON_SIZES)
  if(size EQUAL 32)
    set(icon_file ${CMAKE_CURRENT_BINARY_DIR}/lodrin.png)
  else()
    set(icon_file ${CMAKE_CURRENT_BINARY_DIR}/lodrin-${size}.png)
  endif()
  add_custom_command(OUTPUT ${icon_file}
    COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=0 $<TARGET_FILE:lodrin_icon_png> ${icon_file} ${size}
    DEPENDS lodrin_icon_png
    COMMENT "Drawing the program icon at ${size} x ${size} pixels"
    VERBATIM)
  list(APPEND icon_files ${icon_file})
  install(FILES ${icon_file} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
    RENAME lodrin.png)
endforeach()
add_custom_target(lodrin_icon ALL DEPENDS ${icon_files})
# Whatever builds the program builds its icons too, so that the install rules (and cpack) find
# them also after a build of the program target alone.
add_dependencies(lodrin lodrin_icon)

install(TARGETS lodrin RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(TARGETS lodrin_window_module LIBRARY DESTINATION ${LODRIN_MODULE_DIR})
# The desktop entry (the program for GCP files, asking before it replaces anything) and the file
# types (GCP files and shape files) for the shared MIME database; Debian's triggers update the
# menus and the database when the package is installed.
install(FILES ${qt_dir}/resources/lodrin.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${qt_dir}/resources/lodrin-mime.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages)

# The manual page lodrin(1), compressed like lodrin-convert(1) (gzip -9n); plain where gzip is
# missing.
set(window_man_page ${PROJECT_SOURCE_DIR}/docs/lodrin.1)
find_program(LODRIN_GZIP gzip)
if(LODRIN_GZIP)
  set(window_man_dir ${CMAKE_CURRENT_BINARY_DIR}/window-man)
  add_custom_command(OUTPUT ${window_man_dir}/lodrin.1.gz
    COMMAND ${CMAKE_COMMAND} -E make_directory ${window_man_dir}
    COMMAND ${CMAKE_COMMAND} -E copy ${window_man_page} ${window_man_dir}/lodrin.1
    COMMAND ${LODRIN_GZIP} -9nf ${window_man_dir}/lodrin.1
    DEPENDS ${window_man_page}
    COMMENT "Compressing the manual page lodrin.1"
    VERBATIM)
  add_custom_target(lodrin_man ALL DEPENDS ${window_man_dir}/lodrin.1.gz)
  add_dependencies(lodrin lodrin_man)
  install(FILES ${window_man_dir}/lodrin.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
else()
  install(FILES ${window_man_page} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endif()
