# The batch converter `lodrin-convert`: the conversion drivers behind a command line, with no
# window toolkit linked.
lodrin_add_library(lodrin_cli
  SOURCES cli_options.cpp cli_batch.cpp progress.cpp
  DEPS lodrin_app)
if(UNIX)
  target_sources(lodrin_cli PRIVATE cli_posix.cpp)
endif()

add_executable(lodrin-convert lodrin_convert.cpp)
target_link_libraries(lodrin-convert PRIVATE lodrin_cli lodrin_app lodrin_warnings)
target_compile_definitions(lodrin-convert PRIVATE LODRIN_VERSION="${PROJECT_VERSION}")
set_target_properties(lodrin-convert PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR})

include(GNUInstallDirs)
install(TARGETS lodrin-convert RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
