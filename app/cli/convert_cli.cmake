# The batch converter `lodrin-convert`: the conversion drivers behind a command line, with no
# window toolkit linked.
set(cli_dir ${CMAKE_CURRENT_LIST_DIR})
lodrin_add_library(lodrin_cli
  SOURCES ${cli_dir}/cli_options.cpp ${cli_dir}/cli_batch.cpp ${cli_dir}/fit_report.cpp ${cli_dir}/progress.cpp
  DEPS lodrin_app)

add_executable(lodrin-convert ${cli_dir}/lodrin_convert.cpp)
target_link_libraries(lodrin-convert PRIVATE lodrin_cli lodrin_app lodrin_warnings)
target_compile_definitions(lodrin-convert PRIVATE LODRIN_VERSION="${PROJECT_VERSION}")
set_target_properties(lodrin-convert PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR})
if(WIN32)
  # The window program's manifest, icon (drawn by app/win32/window.cmake) and version resource.
  set(win32_resources ${CMAKE_CURRENT_SOURCE_DIR}/win32)
  target_sources(lodrin-convert PRIVATE ${cli_dir}/lodrin_convert.rc)
  target_include_directories(lodrin-convert PRIVATE ${win32_resources} ${CMAKE_CURRENT_BINARY_DIR})
  target_compile_definitions(lodrin-convert PRIVATE LODRIN_VERSION_MAJOR=${PROJECT_VERSION_MAJOR}
    LODRIN_VERSION_MINOR=${PROJECT_VERSION_MINOR} LODRIN_VERSION_PATCH=${PROJECT_VERSION_PATCH})
  add_dependencies(lodrin-convert lodrin_icon)
  set_source_files_properties(${cli_dir}/lodrin_convert.rc PROPERTIES OBJECT_DEPENDS
    "${win32_resources}/lodrin.manifest;${win32_resources}/version.rc;${CMAKE_CURRENT_BINARY_DIR}/lodrin.ico")
endif()

include(GNUInstallDirs)
install(TARGETS lodrin-convert RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# The manual page lodrin-convert(1), compressed as Debian's policy wants (gzip -9n: no name and
# no time stamp inside, so the same page gives the same bytes); plain where gzip is missing.
if(NOT WIN32)
  set(man_page ${PROJECT_SOURCE_DIR}/docs/lodrin-convert.1)
  find_program(LODRIN_GZIP gzip)
  if(LODRIN_GZIP)
    set(man_dir ${CMAKE_CURRENT_BINARY_DIR}/man)
    add_custom_command(OUTPUT ${man_dir}/lodrin-convert.1.gz
      COMMAND ${CMAKE_COMMAND} -E make_directory ${man_dir}
      COMMAND ${CMAKE_COMMAND} -E copy ${man_page} ${man_dir}/lodrin-convert.1
      COMMAND ${LODRIN_GZIP} -9nf ${man_dir}/lodrin-convert.1
      DEPENDS ${man_page}
      COMMENT "Compressing the manual page lodrin-convert.1"
      VERBATIM)
    add_custom_target(lodrin_convert_man ALL DEPENDS ${man_dir}/lodrin-convert.1.gz)
    # Built with the program, so that the install rule (and cpack) finds the page also after a
    # build of the program target alone.
    add_dependencies(lodrin-convert lodrin_convert_man)
    install(FILES ${man_dir}/lodrin-convert.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  else()
    install(FILES ${man_page} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  endif()
endif()
