# What `make package` puts into the Debian package, and the package's control fields.
# Configured with CMAKE_INSTALL_PREFIX=/usr (the package preset), so that the paths the
# programs were built with are those the package installs to.

set(VANTRELO_MAINTAINER "Vantrelo developers <maintainers@vantrelo.example.org>")
set(VANTRELO_PACKAGE_VERSION ${PROJECT_VERSION})
set(VANTRELO_PACKAGING_DIR ${CMAKE_BINARY_DIR}/packaging)

# The catalogue is the system's configuration, which its administrator may change: under
# /usr (the package) it goes to /etc/vantrelo, where dpkg keeps local changes on upgrade as
# it does for every conffile; under any other prefix to PREFIX/etc/vantrelo, so that
# `cmake --install --prefix` stays inside its prefix. The programs look there when the user
# has no catalogue of their own and none lies beside them.
if(CMAKE_INSTALL_PREFIX STREQUAL "/usr")
  set(VANTRELO_CATALOGUE_DESTINATION ${CMAKE_INSTALL_FULL_SYSCONFDIR}/vantrelo)
else()
  set(VANTRELO_CATALOGUE_DESTINATION ${CMAKE_INSTALL_SYSCONFDIR}/vantrelo)
endif()
install(FILES ${PROJECT_SOURCE_DIR}/Vantrelo.ini DESTINATION ${VANTRELO_CATALOGUE_DESTINATION})
# Where the manual pages say it lies, and where older versions put it.
set(VANTRELO_INSTALLED_CATALOGUE ${CMAKE_INSTALL_FULL_SYSCONFDIR}/vantrelo/Vantrelo.ini)
set(VANTRELO_OLD_CATALOGUE ${CMAKE_INSTALL_FULL_DATADIR}/vantrelo/Vantrelo.ini)
# Where the README lies that the window's link label opens.
set(VANTRELO_INSTALLED_README_PATH ${CMAKE_INSTALL_PREFIX}/${VANTRELO_DOC_DESTINATION}/README.md)

# Manual pages and the changelog go in compressed, as Debian wants them.
set(VANTRELO_PACKAGE_DOCS)
function(vantrelo_gzip_configured source output)
  configure_file(${source} ${VANTRELO_PACKAGING_DIR}/${output} @ONLY)
  add_custom_command(OUTPUT ${VANTRELO_PACKAGING_DIR}/${output}.gz
    COMMAND gzip -9nf -k ${VANTRELO_PACKAGING_DIR}/${output}
    DEPENDS ${source} VERBATIM)
  set(VANTRELO_PACKAGE_DOCS ${VANTRELO_PACKAGE_DOCS} ${VANTRELO_PACKAGING_DIR}/${output}.gz
      PARENT_SCOPE)
endfunction()
vantrelo_gzip_configured(${CMAKE_CURRENT_LIST_DIR}/vantrelo-cli.1 vantrelo-cli.1)
vantrelo_gzip_configured(${CMAKE_CURRENT_LIST_DIR}/vantrelo.1 vantrelo.1)
vantrelo_gzip_configured(${CMAKE_CURRENT_LIST_DIR}/changelog changelog)
add_custom_target(vantrelo_package_docs ALL DEPENDS ${VANTRELO_PACKAGE_DOCS})
configure_file(${CMAKE_CURRENT_LIST_DIR}/copyright ${VANTRELO_PACKAGING_DIR}/copyright @ONLY)

install(FILES ${VANTRELO_PACKAGING_DIR}/vantrelo-cli.1.gz
  DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
if(VANTRELO_BUILD_GUI)
  install(FILES ${VANTRELO_PACKAGING_DIR}/vantrelo.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endif()
install(FILES ${VANTRELO_PACKAGING_DIR}/changelog.gz ${VANTRELO_PACKAGING_DIR}/copyright
  DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/vantrelo)
# Uncompressed: the desktop program's link label opens it as it lies.
if(NOT WIN32)
  install(FILES ${VANTRELO_README} DESTINATION ${VANTRELO_DOC_DESTINATION})
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vantrelo)
set(CPACK_PACKAGE_VERSION ${VANTRELO_PACKAGE_VERSION})
set(CPACK_PACKAGE_CONTACT ${VANTRELO_MAINTAINER})
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
  "gets embedded files back out of disk images, archives and dumps")
# CPack puts the summary first and indents every line of this one.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
  "Vantrelo reads a source file (a disk or CD image, a game archive, a memory
dump), finds the signatures of the chosen kinds of file in it, works out how
many bytes belong to each embedded file and writes each one to a directory as
File0001.bmp, File0002.bmp, and so on. The kinds come from an INI catalogue
that users may extend.
.
This package holds the desktop program vantrelo and the command line
vantrelo-cli.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${VANTRELO_WEB_ADDRESS})
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The catalogue in /etc is a conffile: dpkg keeps the administrator's changes on upgrade,
# asks before replacing them, and removes it only on purge.
file(WRITE ${VANTRELO_PACKAGING_DIR}/conffiles "${CMAKE_INSTALL_FULL_SYSCONFDIR}/vantrelo/Vantrelo.ini\n")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${VANTRELO_PACKAGING_DIR}/conffiles)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
