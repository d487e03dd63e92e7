# Run at install time (install(CODE) in Packaging.cmake): writes the manual
# pages and the Debian changelog with the prefix the files are installed under,
# so that the paths they name are those of this installation, and compresses
# them the Debian way (gzip -9n: no name, no time stamp).
#
# Expects FLU_PACKAGING_DIR, FLU_DOCS_BUILD_DIR, PROJECT_VERSION,
# FLU_RELEASE_DATE, FLU_RELEASE_DATE_RFC2822, FLU_PACKAGE_MAINTAINER,
# FLU_MAN_PAGES, FLU_DATADIR, FLU_MANDIR and FLU_DOCDIR (the last three
# relative to the prefix).

if(IS_ABSOLUTE "${FLU_DATADIR}")
  set(FLU_DATA_DIR "${FLU_DATADIR}/flu-epivex/data")
else()
  set(FLU_DATA_DIR "${CMAKE_INSTALL_PREFIX}/${FLU_DATADIR}/flu-epivex/data")
endif()
set(root "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")

function(flu_install_gzipped source name destination)
  set(plain "${FLU_DOCS_BUILD_DIR}/${name}")
  configure_file("${source}" "${plain}" @ONLY)
  file(MAKE_DIRECTORY "${root}/${destination}")
  execute_process(COMMAND gzip -9n -c "${plain}"
                  OUTPUT_FILE "${root}/${destination}/${name}.gz"
                  RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "gzip could not compress ${name}")
  endif()
  file(CHMOD "${root}/${destination}/${name}.gz"
       PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
  message(STATUS "Installing: ${root}/${destination}/${name}.gz")
endfunction()

foreach(page IN LISTS FLU_MAN_PAGES)
  flu_install_gzipped("${FLU_PACKAGING_DIR}/${page}.1.in" "${page}.1" "${FLU_MANDIR}/man1")
endforeach()
flu_install_gzipped("${FLU_PACKAGING_DIR}/changelog.in" "changelog" "${FLU_DOCDIR}")
