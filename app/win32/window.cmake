# The Win32 window program `lodrin.exe`: the window and the program start in one source, the
# icon and the manifest as resources. The icon is drawn at build time from the Qt window's
# picture, so that both windows show the same one.
set(win32_dir ${CMAKE_CURRENT_LIST_DIR})
find_program(LODRIN_PYTHON3 python3 REQUIRED)
add_custom_command(OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/lodrin.ico
  COMMAND ${LODRIN_PYTHON3} ${win32_dir}/make_icon.py ${CMAKE_CURRENT_SOURCE_DIR}/qt/resources/lodrin.xpm
    ${CMAKE_CURRENT_BINARY_DIR}/lodrin.ico
  DEPENDS ${win32_dir}/make_icon.py ${CMAKE_CURRENT_SOURCE_DIR}/qt/resources/lodrin.xpm
  COMMENT "Drawing the program icon")
set_source_files_properties(${win32_dir}/lodrin.rc PROPERTIES
  OBJECT_DEPENDS "${CMAKE_CURRENT_BINARY_DIR}/lodrin.ico;${win32_dir}/lodrin.manifest;${win32_dir}/version.rc")
# The icon is drawn once, for both programs.
add_custom_target(lodrin_icon DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/lodrin.ico)

add_executable(lodrin WIN32 ${win32_dir}/Main.cpp ${win32_dir}/status_text.cpp ${win32_dir}/lodrin.rc)
target_include_directories(lodrin PRIVATE ${win32_dir} ${CMAKE_CURRENT_BINARY_DIR})
target_compile_definitions(lodrin PRIVATE LODRIN_VERSION_MAJOR=${PROJECT_VERSION_MAJOR}
  LODRIN_VERSION_MINOR=${PROJECT_VERSION_MINOR} LODRIN_VERSION_PATCH=${PROJECT_VERSION_PATCH})
target_link_libraries(lodrin PRIVATE lodrin_app lodrin_platform comctl32 comdlg32 shell32 lodrin_warnings)
set_target_properties(lodrin PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR})

install(TARGETS lodrin RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
