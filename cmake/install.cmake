# Installation (program, manual page, bash completion, license and
# changelog) and the Debian package built by "cpack -G DEB".
include(GNUInstallDirs)

# The completion's option list is read from the option table, so a new
# option completes without anyone editing the completion file.
set(opts_file ${CMAKE_SOURCE_DIR}/src/frame/myopts.h)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${opts_file})
file(STRINGS ${opts_file} rows REGEX "^(FLAG|ONOFF|UNS|STR|FLT)\\(")
set(VEXLIN_COMPLETION_OPTIONS "")
foreach(row IN LISTS rows)
  if(row MATCHES "^([A-Z]+)\\(([A-Za-z0-9_]+)")
    string(APPEND VEXLIN_COMPLETION_OPTIONS " --${CMAKE_MATCH_2}")
    if(CMAKE_MATCH_1 STREQUAL "ONOFF")
      string(APPEND VEXLIN_COMPLETION_OPTIONS " --no${CMAKE_MATCH_2}")
    endif()
  endif()
endforeach()
string(STRIP "${VEXLIN_COMPLETION_OPTIONS}" VEXLIN_COMPLETION_OPTIONS)
configure_file(${CMAKE_SOURCE_DIR}/cmake/vexlin-completion.bash.in
               ${CMAKE_BINARY_DIR}/vexlin-completion.bash @ONLY)

install(TARGETS vexlin RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${CMAKE_SOURCE_DIR}/doc/vexlin.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${CMAKE_BINARY_DIR}/vexlin-completion.bash
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME vexlin)
install(FILES ${CMAKE_SOURCE_DIR}/LICENSE ${CMAKE_SOURCE_DIR}/CHANGELOG.md
        DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(CPACK_PACKAGE_NAME vexlin)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "greedy clustering and library search of nucleotide and protein sequences")
set(CPACK_PACKAGE_CONTACT "vexlin developers <vexlin@localhost>")
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# The package's library dependencies come from the binary where the Debian
# tool that reads them is installed.
find_program(DPKG_SHLIBDEPS dpkg-shlibdeps)
if(DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6, libstdc++6, libgcc-s1")
endif()
include(CPack)
