# Installation (program, manual page, bash completion, license and
# changelog) and the Debian package built by "cpack -G DEB".
include(GNUInstallDirs)

# The completion offers the options the usage text (vexlin --help) names, as
# it names them ("--[no]rev" gives --rev and --norev), that the option table
# holds: a new option completes once it is documented, and the hidden and
# compatibility options never do.
set(opts_file ${CMAKE_SOURCE_DIR}/src/frame/myopts.h)
set(usage_file ${CMAKE_SOURCE_DIR}/src/frame/entry.cpp)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${opts_file} ${usage_file})
file(STRINGS ${opts_file} rows REGEX "^(FLAG|ONOFF|UNS|STR|FLT)\\(")
set(table_names "")
foreach(row IN LISTS rows)
  if(row MATCHES "^([A-Z]+)\\(([A-Za-z0-9_]+)")
    list(APPEND table_names ${CMAKE_MATCH_2})
    if(CMAKE_MATCH_1 STREQUAL "ONOFF")
      list(APPEND table_names no${CMAKE_MATCH_2})
    endif()
  endif()
endforeach()
file(READ ${usage_file} usage_src)
string(FIND "${usage_src}" "g_UsageText[] =" usage_at)
if(usage_at EQUAL -1)
  message(FATAL_ERROR "no usage text (g_UsageText) in ${usage_file}")
endif()
string(SUBSTRING "${usage_src}" ${usage_at} -1 usage_text)
string(FIND "${usage_text}" ")\";" usage_end)
string(SUBSTRING "${usage_text}" 0 ${usage_end} usage_text)
string(REGEX MATCHALL "--(\\[no\\])?[A-Za-z0-9_]+" usage_words "${usage_text}")
set(completion_names "")
foreach(word IN LISTS usage_words)
  if(word MATCHES "^--\\[no\\](.*)")
    list(APPEND completion_names ${CMAKE_MATCH_1} no${CMAKE_MATCH_1})
  else()
    string(SUBSTRING "${word}" 2 -1 name)
    list(APPEND completion_names ${name})
  endif()
endforeach()
list(REMOVE_DUPLICATES completion_names)
list(SORT completion_names)
set(VEXLIN_COMPLETION_OPTIONS "")
foreach(name IN LISTS completion_names)
  if(name IN_LIST table_names)
    string(APPEND VEXLIN_COMPLETION_OPTIONS " --${name}")
  endif()
endforeach()
string(STRIP "${VEXLIN_COMPLETION_OPTIONS}" VEXLIN_COMPLETION_OPTIONS)
configure_file(${CMAKE_SOURCE_DIR}/cmake/vexlin-completion.bash.in
               ${CMAKE_BINARY_DIR}/vexlin-completion.bash @ONLY)

# The manual page's title line takes the project's version, as the program
# and the package do: the page in doc/ names no version of its own.
set(man_src ${CMAKE_SOURCE_DIR}/doc/vexlin.1)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${man_src})
file(READ ${man_src} man_text)
string(REGEX REPLACE "^(\\.TH VEXLIN 1 \"[^\"]*\") \"vexlin[^\"]*\"" "\\1 \"vexlin ${PROJECT_VERSION}\""
       man_text "${man_text}")
if(NOT man_text MATCHES "^[.]TH VEXLIN 1 \"[^\"]*\" \"vexlin ${PROJECT_VERSION}\"")
  message(FATAL_ERROR "doc/vexlin.1 does not begin with .TH VEXLIN 1 \"date\" \"vexlin\"")
endif()
file(WRITE ${CMAKE_BINARY_DIR}/vexlin.1 "${man_text}")

install(TARGETS vexlin RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${CMAKE_BINARY_DIR}/vexlin.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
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
