# A Debian package of the window and the command-line tool: cpack -G DEB
find_program(GZIP_EXECUTABLE gzip REQUIRED)
set(changelog_gz ${CMAKE_BINARY_DIR}/packaging/changelog.gz)
add_custom_command(
  OUTPUT ${changelog_gz}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/packaging
  COMMAND ${GZIP_EXECUTABLE} -9nc ${PROJECT_SOURCE_DIR}/packaging/changelog > ${changelog_gz}
  DEPENDS ${PROJECT_SOURCE_DIR}/packaging/changelog
  VERBATIM)
set(manuals)
foreach(page storeconfig storeconfig-cli)
  set(manual ${CMAKE_BINARY_DIR}/packaging/${page}.1.gz)
  add_custom_command(
    OUTPUT ${manual}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/packaging
    COMMAND ${GZIP_EXECUTABLE} -9nc ${PROJECT_SOURCE_DIR}/packaging/${page}.1 > ${manual}
    DEPENDS ${PROJECT_SOURCE_DIR}/packaging/${page}.1
    VERBATIM)
  list(APPEND manuals ${manual})
endforeach()
add_custom_target(package_docs ALL DEPENDS ${changelog_gz} ${manuals})
install(FILES ${manuals} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
set(doc_dir ${CMAKE_INSTALL_DATADIR}/doc/storeconfig)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/copyright DESTINATION ${doc_dir})
install(FILES ${changelog_gz} DESTINATION ${doc_dir})
install(FILES ${PROJECT_SOURCE_DIR}/examples/prepare-stores.sh DESTINATION ${doc_dir}/examples)
# The store operator's guide, with the pictures it shows.
install(FILES ${PROJECT_SOURCE_DIR}/docs/operator-guide.zh_CN.md DESTINATION ${doc_dir})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/docs/images DESTINATION ${doc_dir} FILES_MATCHING
        PATTERN "*.png")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME storeconfig)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
# The package's maintainer, as Debian writes it: "Name <address>".
set(STORECONFIG_PACKAGE_CONTACT "Store IT <store-it@example.com>"
    CACHE STRING "The Debian package's maintainer, \"Name <address>\"")
set(CPACK_PACKAGE_CONTACT "${STORECONFIG_PACKAGE_CONTACT}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "store database connection settings (config.ini)")
# One string (not a list, whose ";" would show); CPack starts each line
# after the first with the blank that the control file's format wants.
string(CONCAT CPACK_DEBIAN_PACKAGE_DESCRIPTION
       "The window storeconfig (系统配置) sets how a store's client application\n"
       "reaches its database: unit and store name, server address, database,\n"
       "user and password, kept in config.ini in the current directory with the\n"
       "address and the password scrambled. storeconfig-cli prepares and checks\n"
       "the same file from a script.")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The window's font where SimSun is missing, and Qt's own texts in Chinese.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-arphic-uming, qt6-translations-l10n")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_SET_DESTDIR OFF)
include(CPack)
