# The Debian packages of the command-line tool and of the window: cpack -G DEB
find_program(GZIP_EXECUTABLE gzip REQUIRED)
set(changelog_gz ${CMAKE_BINARY_DIR}/packaging/changelog.gz)
add_custom_command(
  OUTPUT ${changelog_gz}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/packaging
  COMMAND ${GZIP_EXECUTABLE} -9nc ${PROJECT_SOURCE_DIR}/packaging/changelog > ${changelog_gz}
  DEPENDS ${PROJECT_SOURCE_DIR}/packaging/changelog
  VERBATIM)
# Each package's manual page, and its copyright and changelog as Debian
# wants them in its own documentation folder.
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
# Two packages: storeconfig-cli (the command-line tool, needing no
# desktop) and storeconfig (the window), which depends on the first.
install(FILES ${CMAKE_BINARY_DIR}/packaging/storeconfig-cli.1.gz
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT cli)
install(FILES ${CMAKE_BINARY_DIR}/packaging/storeconfig.1.gz
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT window)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/copyright ${changelog_gz}
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/storeconfig-cli COMPONENT cli)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/copyright ${changelog_gz}
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/storeconfig COMPONENT window)
set(doc_dir ${CMAKE_INSTALL_DATADIR}/doc/storeconfig)
install(FILES ${PROJECT_SOURCE_DIR}/examples/prepare-stores.sh
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/storeconfig-cli/examples COMPONENT cli)
# The store operator's guide: the one HTML page the MSI installs too, and
# a menu entry "使用说明" that opens it in the browser. The entry names the
# page where this install puts it, so it is written at install time (the
# package's prefix, /usr, is known only then).
include(${PROJECT_SOURCE_DIR}/cmake/OperatorGuide.cmake)
install(FILES ${STORECONFIG_GUIDE_HTML} DESTINATION ${CMAKE_INSTALL_DATADIR}/storeconfig
        COMPONENT window)
set(guide_entry_template ${PROJECT_SOURCE_DIR}/packaging/storeconfig-guide.desktop.in)
install(CODE "
  set(GUIDE \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATADIR}/storeconfig/operator-guide.html\")
  set(entry \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATADIR}/applications/storeconfig-guide.desktop\")
  message(STATUS \"Installing: \${entry}\")
  configure_file(\"${guide_entry_template}\" \"\${entry}\" @ONLY)
  file(CHMOD \"\${entry}\" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
  " COMPONENT window)

set(CPACK_GENERATOR DEB)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL cli window)
set(CPACK_PACKAGE_NAME storeconfig)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
# The package's maintainer, as Debian writes it: "Name <address>".
set(STORECONFIG_PACKAGE_CONTACT "Store IT <store-it@example.com>"
    CACHE STRING "The Debian package's maintainer, \"Name <address>\"")
set(CPACK_PACKAGE_CONTACT "${STORECONFIG_PACKAGE_CONTACT}")
set(CPACK_DEBIAN_CLI_PACKAGE_NAME storeconfig-cli)
set(CPACK_DEBIAN_WINDOW_PACKAGE_NAME storeconfig)
set(CPACK_COMPONENT_CLI_DESCRIPTION
    "store database connection settings (config.ini) from a script")
set(CPACK_COMPONENT_WINDOW_DESCRIPTION "store database connection settings (config.ini)")
# One string each (not a list, whose ";" would show); CPack starts each line
# after the first with the blank that the control file's format wants.
string(CONCAT CPACK_DEBIAN_CLI_DESCRIPTION
       "store database connection settings (config.ini) from a script\n"
       "storeconfig-cli prepares and checks config.ini, the file through which a\n"
       "store's client application reaches its database: unit and store name,\n"
       "server address, database, user and password, the address and the\n"
       "password scrambled. It needs no desktop, for provisioning servers and\n"
       "store PCs managed from scripts.")
string(CONCAT CPACK_DEBIAN_WINDOW_DESCRIPTION
       "store database connection settings (config.ini)\n"
       "The window storeconfig (系统配置) sets how a store's client application\n"
       "reaches its database: unit and store name, server address, database,\n"
       "user and password, kept in config.ini in the current directory with the\n"
       "address and the password scrambled. storeconfig-cli prepares and checks\n"
       "the same file from a script.")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The window's font where SimSun is missing, and Qt's own texts in Chinese.
# xdg-open: the menu entry "使用说明" opens the guide in the browser.
set(CPACK_DEBIAN_WINDOW_PACKAGE_DEPENDS
    "storeconfig-cli (= ${PROJECT_VERSION}), fonts-arphic-uming, qt6-translations-l10n, xdg-utils")
# Before 1.1.0 the one package storeconfig held storeconfig-cli too.
set(CPACK_DEBIAN_CLI_PACKAGE_BREAKS "storeconfig (<< 1.1.0)")
set(CPACK_DEBIAN_CLI_PACKAGE_REPLACES "storeconfig (<< 1.1.0)")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_SET_DESTDIR OFF)
# A package of the example codec key or value marker stops, with the
# configure step's warning, unless STORECONFIG_EXAMPLE_SETTINGS says they
# are meant: no chain ships a tool its client cannot read by accident.
if(STORECONFIG_PACKAGING_REFUSED)
  set(CPACK_PROJECT_CONFIG_FILE ${STORECONFIG_REFUSE_PACKAGING_SCRIPT})
endif()
include(CPack)
