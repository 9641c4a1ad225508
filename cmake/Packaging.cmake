# The packages: both programs as the install rules of app/qt/window.cmake (or
# app/win32/window.cmake) and app/cli/convert_cli.cmake place them. `cpack -G DEB` in a built
# tree makes the Debian package; `cpack -G ZIP` in a Windows build makes
# lodrin-<version>-win64.zip, one folder with both programs, a short usage text and the web page
# when it is built, and the target `installer` the Windows installer.
include(GNUInstallDirs)
set(CPACK_PACKAGE_NAME "lodrin")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_VENDOR "Lodrin")
# The maintainer's address is the one the window's e-mail label shows (app/main_form.h).
file(STRINGS ${PROJECT_SOURCE_DIR}/app/main_form.h lodrin_email_line REGEX "kEmailAddress = \"[^\"]+\"")
string(REGEX REPLACE ".*kEmailAddress = \"([^\"]+)\".*" "\\1" LODRIN_EMAIL "${lodrin_email_line}")
set(CPACK_PACKAGE_CONTACT "Lodrin project <${LODRIN_EMAIL}>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Convert ESRI shape files to GCP text files and back")
# One string: pieces given to set() would become a list, whose ';' separators cpack would
# write into the control file's description lines.
# Lines of at most 79 characters, as Debian's tools show them.
string(CONCAT CPACK_PACKAGE_DESCRIPTION
  "Lodrin converts every vertex of an ESRI shape file set into a line of a\n"
  "tab-separated GCP text file, and GCP text files into point shape file sets\n"
  "with a dBase table. The package holds the window program lodrin and the\n"
  "batch converter lodrin-convert.")
# Only what the programs need at run time; test and fuzz targets install nothing. The programs
# and the window module go in without their debug information.
set(CPACK_STRIP_FILES TRUE)

if(WIN32)
  set(CPACK_GENERATOR "ZIP")
  set(CPACK_PACKAGE_FILE_NAME "lodrin-${PROJECT_VERSION}-win64")
  # README.txt with Windows line ends (Notepad before Windows 10 shows LF-only text as one line).
  set(readme ${PROJECT_BINARY_DIR}/README.txt)
  configure_file(${PROJECT_SOURCE_DIR}/app/win32/README.txt ${readme} @ONLY NEWLINE_STYLE CRLF)
  install(FILES ${readme} DESTINATION ${CMAKE_INSTALL_DOCDIR})

  # `cmake --build . --target installer` makes lodrin-<version>-setup.exe beside the ZIP with
  # makensis (Debian's nsis package) from app/win32/installer/lodrin.nsi: the stripped programs,
  # README.txt and the icon.
  find_program(LODRIN_MAKENSIS makensis)
  if(LODRIN_MAKENSIS)
    set(installer_files ${PROJECT_BINARY_DIR}/installer-files)
    set(installer ${PROJECT_BINARY_DIR}/lodrin-${PROJECT_VERSION}-setup.exe)
    set(nsi ${PROJECT_SOURCE_DIR}/app/win32/installer/lodrin.nsi)
    add_custom_command(OUTPUT ${installer}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${installer_files}
      COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:lodrin> $<TARGET_FILE:lodrin-convert> ${readme} ${installer_files}
      COMMAND ${CMAKE_STRIP} ${installer_files}/lodrin.exe ${installer_files}/lodrin-convert.exe
      COMMAND ${LODRIN_MAKENSIS} -V2 -DVERSION=${PROJECT_VERSION} -DFILES=${installer_files}
        -DICON=${PROJECT_BINARY_DIR}/app/lodrin.ico -DOUTFILE=${installer} ${nsi}
      DEPENDS lodrin lodrin-convert lodrin_icon ${readme} ${nsi}
      COMMENT "Making the installer lodrin-${PROJECT_VERSION}-setup.exe"
      VERBATIM)
    add_custom_target(installer DEPENDS ${installer})
  endif()
else()
  set(CPACK_GENERATOR "DEB")
  set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION "science")
  set(CPACK_DEBIAN_PACKAGE_PRIORITY "optional")
  # The licence in Debian's machine-readable form, where Debian looks for it.
  install(FILES ${PROJECT_SOURCE_DIR}/docs/copyright DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/lodrin)
  # The library dependencies (Qt for the window, the C++ runtime) come from dpkg-shlibdeps.
  find_program(LODRIN_DPKG_SHLIBDEPS dpkg-shlibdeps)
  if(LODRIN_DPKG_SHLIBDEPS)
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  endif()
endif()
# The web page (LODRIN_WEB_PAGE, see CMakeLists.txt) goes in with the documentation of both
# packages when it has been built. OPTIONAL: a tree without a built page packages without it.
install(FILES ${LODRIN_WEB_PAGE} DESTINATION ${CMAKE_INSTALL_DOCDIR} RENAME lodrin.html OPTIONAL)
include(CPack)
