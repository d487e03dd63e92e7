# Install rules and the Debian package.
#
#   cmake --install build [--prefix DIR]   the programs, the shipped data
#                                          (read-only, share/flu-epivex/data),
#                                          menu entry, icons, AppStream
#                                          metainfo and manual pages
#   cpack --config build/CPackConfig.cmake flu-epivex_<version>_amd64.deb
#
# The version is the project's (project() in the top CMakeLists.txt); the date
# below is that of the release it names.

include(GNUInstallDirs)

set(FLU_RELEASE_DATE "2026-12-16")
set(FLU_APP_ID "org.epivex.FluEpivex")
set(FLU_PACKAGE_MAINTAINER "Flu EPIVEX developers <flu-epivex@epivex.org>"
    CACHE STRING "Maintainer of the Debian package (name <address>)")

set(flu_packaging "${CMAKE_CURRENT_LIST_DIR}")
set(flu_docs "${PROJECT_BINARY_DIR}/packaging")
file(MAKE_DIRECTORY "${flu_docs}")

# Directories are world-readable whatever the umask of the build.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

# Programs. The MPI runner exists only where MPI was found.
set(flu_programs flu-epivex-cli)
set(flu_man_pages flu-epivex-cli)
if(TARGET flu-epivex)
  list(APPEND flu_programs flu-epivex)
  list(APPEND flu_man_pages flu-epivex)
endif()
if(TARGET flu-epivex-mpi)
  list(APPEND flu_programs flu-epivex-mpi)
  list(APPEND flu_man_pages flu-epivex-mpi)
endif()
install(TARGETS ${flu_programs} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# The shipped inputs, read-only: the first start of the application copies them
# into a working folder of the user's, and the runner reads them there.
set(flu_datadir "${CMAKE_INSTALL_DATADIR}/flu-epivex/data")
file(GLOB flu_data_files "${PROJECT_SOURCE_DIR}/data/*.txt")
install(FILES ${flu_data_files} "${PROJECT_SOURCE_DIR}/data/README.md"
        DESTINATION "${flu_datadir}"
        PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
# The scenario presets, which the runner takes by path.
file(GLOB flu_scenario_files "${PROJECT_SOURCE_DIR}/data/scenarios/*.json")
install(FILES ${flu_scenario_files}
        DESTINATION "${flu_datadir}/scenarios"
        PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)

# Desktop integration.
if(TARGET flu-epivex)
  install(FILES "${flu_packaging}/${FLU_APP_ID}.desktop"
          DESTINATION "${CMAKE_INSTALL_DATADIR}/applications")
  install(FILES "${flu_packaging}/icons/flu-epivex.svg"
          DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps")
  foreach(size 16 22 24 32 48 64 128 256)
    install(FILES "${flu_packaging}/icons/${size}/flu-epivex.png"
            DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps")
  endforeach()
  configure_file("${flu_packaging}/${FLU_APP_ID}.metainfo.xml.in"
                 "${flu_docs}/${FLU_APP_ID}.metainfo.xml" @ONLY)
  install(FILES "${flu_docs}/${FLU_APP_ID}.metainfo.xml"
          DESTINATION "${CMAKE_INSTALL_DATADIR}/metainfo")
endif()

# Manual pages and the changelog name the data folder of the prefix they are
# installed under, known only at install time.
execute_process(COMMAND date -u -R -d "${FLU_RELEASE_DATE}"
                OUTPUT_VARIABLE FLU_RELEASE_DATE_RFC2822 OUTPUT_STRIP_TRAILING_WHITESPACE)
set(flu_docdir "${CMAKE_INSTALL_DATADIR}/doc/flu-epivex")
install(CODE "
  set(FLU_PACKAGING_DIR \"${flu_packaging}\")
  set(FLU_DOCS_BUILD_DIR \"${flu_docs}\")
  set(PROJECT_VERSION \"${PROJECT_VERSION}\")
  set(FLU_RELEASE_DATE \"${FLU_RELEASE_DATE}\")
  set(FLU_RELEASE_DATE_RFC2822 \"${FLU_RELEASE_DATE_RFC2822}\")
  set(FLU_PACKAGE_MAINTAINER \"${FLU_PACKAGE_MAINTAINER}\")
  set(FLU_MAN_PAGES \"${flu_man_pages}\")
  set(FLU_DATADIR \"${CMAKE_INSTALL_DATADIR}\")
  set(FLU_MANDIR \"${CMAKE_INSTALL_MANDIR}\")
  set(FLU_DOCDIR \"${flu_docdir}\")
  include(\"${flu_packaging}/InstallDocs.cmake\")
")
install(FILES "${flu_packaging}/copyright" DESTINATION "${flu_docdir}")

# The Debian package.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME flu-epivex)
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_VENDOR "Flu EPIVEX")
set(CPACK_PACKAGE_CONTACT "${FLU_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "influenza outbreak simulator for teaching")
set(CPACK_PACKAGE_DESCRIPTION
    "Flu EPIVEX simulates an influenza outbreak hour by hour in a synthetic
population of households, workplaces, schools and errands across one to four
regions of Michigan, with two viruses spreading at once (a high-spreading,
pandemic-like one and a low-spreading, seasonal one).
.
Vaccination, antivirals, absenteeism and hospitalisation and contact modifiers
can be switched on; the run-averaged daily numbers of newly infected people
are plotted and can be saved and overlaid. Tutorial pages explain every
parameter. The command-line runner flu-epivex-cli runs the same batches
without a window.")
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# Dependencies are worked out from the libraries the programs link.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS OFF)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
set(CPACK_STRIP_FILES ON)
# Installed as if under /usr, so that the manual pages name the real folders.
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_INSTALL_PREFIX /usr)
set(CPACK_SET_DESTDIR ON)
include(CPack)
