# Install rules and the Debian package.
#
#   cmake --install build [--prefix DIR]   the programs, the shipped data
#                                          (read-only, share/flu-epivex/data),
#                                          menu entry, icons, AppStream
#                                          metainfo and manual pages
#   cpack --config build/CPackConfig.cmake flu-epivex_<version>_amd64.deb and,
#                                          where MPI was found,
#                                          flu-epivex-mpi_<version>_amd64.deb
#
# Two packages: the desktop application with its runner and data
# (component "main"), and the cluster runner (component "mpi"), so that a
# desktop machine does not take Open MPI and its libraries with it.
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
install(TARGETS ${flu_programs} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT main)
set(flu_components main)
if(TARGET flu-epivex-mpi)
  install(TARGETS flu-epivex-mpi RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT mpi)
  list(APPEND flu_components mpi)
endif()

# The shipped inputs, read-only: the first start of the application copies them
# into a working folder of the user's, and the runner reads them there.
set(flu_datadir "${CMAKE_INSTALL_DATADIR}/flu-epivex/data")
file(GLOB flu_data_files "${PROJECT_SOURCE_DIR}/data/*.txt")
install(FILES ${flu_data_files} "${PROJECT_SOURCE_DIR}/data/README.md"
        DESTINATION "${flu_datadir}" COMPONENT main
        PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
# The scenario presets, which the runner takes by path.
file(GLOB flu_scenario_files "${PROJECT_SOURCE_DIR}/data/scenarios/*.json")
install(FILES ${flu_scenario_files}
        DESTINATION "${flu_datadir}/scenarios" COMPONENT main
        PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)

# Desktop integration.
if(TARGET flu-epivex)
  install(FILES "${flu_packaging}/${FLU_APP_ID}.desktop"
          DESTINATION "${CMAKE_INSTALL_DATADIR}/applications" COMPONENT main)
  install(FILES "${flu_packaging}/icons/flu-epivex.svg"
          DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps" COMPONENT main)
  foreach(size 16 22 24 32 48 64 128 256)
    install(FILES "${flu_packaging}/icons/${size}/flu-epivex.png"
            DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps"
            COMPONENT main)
  endforeach()
  configure_file("${flu_packaging}/${FLU_APP_ID}.metainfo.xml.in"
                 "${flu_docs}/${FLU_APP_ID}.metainfo.xml" @ONLY)
  install(FILES "${flu_docs}/${FLU_APP_ID}.metainfo.xml"
          DESTINATION "${CMAKE_INSTALL_DATADIR}/metainfo" COMPONENT main)
endif()
# The cluster runner's own AppStream record: what its package provides.
if(TARGET flu-epivex-mpi)
  configure_file("${flu_packaging}/${FLU_APP_ID}.Mpi.metainfo.xml.in"
                 "${flu_docs}/${FLU_APP_ID}.Mpi.metainfo.xml" @ONLY)
  install(FILES "${flu_docs}/${FLU_APP_ID}.Mpi.metainfo.xml"
          DESTINATION "${CMAKE_INSTALL_DATADIR}/metainfo" COMPONENT mpi)
endif()

# Manual pages and the changelog name the data folder of the prefix they are
# installed under, known only at install time.
execute_process(COMMAND date -u -R -d "${FLU_RELEASE_DATE}"
                OUTPUT_VARIABLE FLU_RELEASE_DATE_RFC2822 OUTPUT_STRIP_TRAILING_WHITESPACE)
# Each package has its manual pages, changelog and copyright in its own
# documentation folder.
set(flu_docs_main flu-epivex)
set(flu_docs_mpi flu-epivex-mpi)
set(flu_man_pages_main ${flu_man_pages})
set(flu_man_pages_mpi flu-epivex-mpi)
foreach(component IN LISTS flu_components)
  set(flu_docdir "${CMAKE_INSTALL_DATADIR}/doc/${flu_docs_${component}}")
  install(CODE "
    set(FLU_PACKAGING_DIR \"${flu_packaging}\")
    set(FLU_DOCS_BUILD_DIR \"${flu_docs}/${component}\")
    set(PROJECT_VERSION \"${PROJECT_VERSION}\")
    set(FLU_RELEASE_DATE \"${FLU_RELEASE_DATE}\")
    set(FLU_RELEASE_DATE_RFC2822 \"${FLU_RELEASE_DATE_RFC2822}\")
    set(FLU_PACKAGE_MAINTAINER \"${FLU_PACKAGE_MAINTAINER}\")
    set(FLU_PACKAGE_NAME \"${flu_docs_${component}}\")
    set(FLU_MAN_PAGES \"${flu_man_pages_${component}}\")
    set(FLU_DATADIR \"${CMAKE_INSTALL_DATADIR}\")
    set(FLU_MANDIR \"${CMAKE_INSTALL_MANDIR}\")
    set(FLU_DOCDIR \"${flu_docdir}\")
    include(\"${flu_packaging}/InstallDocs.cmake\")
  " COMPONENT ${component})
  install(FILES "${flu_packaging}/copyright" DESTINATION "${flu_docdir}" COMPONENT ${component})
endforeach()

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
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL ${flu_components})
set(CPACK_DEBIAN_MAIN_PACKAGE_NAME flu-epivex)
set(CPACK_DEBIAN_MPI_PACKAGE_NAME flu-epivex-mpi)
# The cluster runner reads the same data and takes the same options.
set(CPACK_DEBIAN_MPI_PACKAGE_DEPENDS "flu-epivex (= ${PROJECT_VERSION})")
set(CPACK_DEBIAN_MAIN_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION}")
set(CPACK_DEBIAN_MPI_DESCRIPTION
    "flu-epivex-mpi, the batch runner of Flu EPIVEX for clusters, runs its
batches over the processes of an MPI job, on the cores of one machine or on
the machines of a cluster, and writes the same files, byte for byte, as
flu-epivex-cli with the same options.
.
It is packaged apart from the desktop application so that a desktop machine
need not install Open MPI.")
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
