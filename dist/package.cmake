# The Debian packages: `cpack -G DEB` in the build folder (or `ninja -C build package`) writes
# citadelskyguard_VERSION_amd64.deb (the game) and citadelskyguard-verify_VERSION_amd64.deb (the
# verifier alone, which depends on no display or sound library) with the install layout of dist/,
# and, when the board server is built, citadelskyguard-board_VERSION_amd64.deb with dist/board/'s,
# installed under /usr.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME citadelskyguard)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Citadelskyguard developers")
set(CPACK_PACKAGE_CONTACT "The Citadelskyguard developers <developers@citadelskyguard.example.org>")
set(CPACK_PACKAGE_HOMEPAGE_URL "https://citadelskyguard.example.org/")
set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_INSTALL_PREFIX /usr)
# The install step sees the final prefix (/usr) and puts the files under DESTDIR: the desktop entry
# is written with the path the game has once the package is installed.
set(CPACK_SET_DESTDIR ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "The Citadelskyguard developers <developers@citadelskyguard.example.org>")
# The lines under the summary line (CPack indents them).
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Citadelskyguard is an arcade game for one or two players. Steer the
cross-hair with the mouse and fire counter-missiles from the two gun bases
to defend five cities against falling missiles and, from level 3 on, a
bomber plane. What is left of your missiles and cities counts at the end
of each level, and the five best scores are kept.")
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL game verify)
set(CPACK_DEBIAN_GAME_PACKAGE_NAME citadelskyguard)
set(CPACK_DEBIAN_VERIFY_PACKAGE_NAME citadelskyguard-verify)
set(CPACK_DEBIAN_VERIFY_PACKAGE_SECTION utils)
if(TARGET citadelskyguard-board)
  list(APPEND CPACK_COMPONENTS_ALL board)
  set(CPACK_DEBIAN_BOARD_PACKAGE_NAME citadelskyguard-board)
  set(CPACK_DEBIAN_BOARD_PACKAGE_SECTION net)
  # The board replays runs with the verifier of its own version.
  if(TARGET citadelskyguard-verify)
    set(CPACK_DEBIAN_BOARD_PACKAGE_DEPENDS "citadelskyguard-verify (= ${PROJECT_VERSION})")
  endif()
  # Its maintainer scripts: systemd told of the units, the units stopped on removal, the state
  # folder removed on purge.
  set(CPACK_DEBIAN_BOARD_PACKAGE_CONTROL_EXTRA ${CMAKE_SOURCE_DIR}/dist/board/debian/postinst
      ${CMAKE_SOURCE_DIR}/dist/board/debian/prerm ${CMAKE_SOURCE_DIR}/dist/board/debian/postrm)
  set(CPACK_DEBIAN_BOARD_DESCRIPTION "high-score board server that replays every submitted game
The board server takes games played in Citadelskyguard, replays each with
citadelskyguard-verify and ranks the scores the replays give, so a board
cannot be forged. It serves a JSON API over HTTP, behind nginx, on SQLite or
PostgreSQL, with its verifier workers as systemd units.")
endif()
# Each package's description, its summary line first (a package-wide summary would go before both).
set(CPACK_DEBIAN_GAME_DESCRIPTION "arcade game of defending cities against falling missiles
${CPACK_DEBIAN_PACKAGE_DESCRIPTION}")
set(CPACK_DEBIAN_VERIFY_DESCRIPTION "replay a Citadelskyguard demo and report the score it gives
citadelskyguard-verify replays a recorded game of Citadelskyguard with the
game's own code, drawing nothing, and prints its games, scores, levels and
names and the digest of its trace as one line of JSON: what a high-score
server needs to accept only scores that a replay gives. It needs no display,
sound or input library.")
# Dependencies worked out from the libraries each package's programs link (dpkg-shlibdeps).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
