# The Debian package: `cpack -G DEB` in a build tree (a Release build, see README). Library
# dependencies are computed by dpkg-shlibdeps; the plug-ins Qt loads at run time are named.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME scrapwell)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Scrapwell")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "clipboard extender: keeps, files and pastes what you copy")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
    "Scrapwell records everything copied on the desktop (plain and rich text,\n"
    "HTML with the address of its page, images, file lists) as clips, files\n"
    "them in a tree of categories by rules, and gives them back from its window,\n"
    "a tray menu, a Paste Picker at the text caret, per-clip hotkeys and Magic\n"
    "Paste. Includes the tools scrapwell-cli and qdb.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Scrapwell developers <scrapwell@localhost>")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Loaded, not linked: the SVG icon engine (by Qt) draws the icons; libcurl and libsecret (by
# the first e-mail) send mail and keep its password.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libqt6svg6, libcurl4, libsecret-1-0")
# Opening the help and web addresses, the spelling dictionaries.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils, hunspell-en-gb | hunspell-dictionary")
include(CPack)
