# What cmake --install puts beside the programs, and the release archives, by cpack or the
# targets package and package_source. The programs and their man pages are installed by
# quarn_add_program (cmake/programs.cmake); quarn-check and quarn-convert lie beside quarn, where
# quarn-pdf looks for them first.
#   The Windows build (QUARN_ARCHIVE zip) packs quarn-VERSION-win64.zip: the programs in bin (a
#   Release build, stripped), the README (and what it links to, below), the man pages as plain
#   text in doc (groff), the examples, and the font map and the sheet templates in share/quarn.
#   Any other build packs a tarball of what it installs.
#   Any build packs the source archive quarn-VERSION-source.tar.gz.
#   `cpack -G DEB` in a Release build for /usr makes quarn_VERSION_ARCH.deb: what cmake --install
#   puts in /usr, the man pages gzipped, and in /usr/share/doc/quarn the copyright, the changelog
#   and the examples (packaging/deb: options.cmake, stage.cmake).

# The font map, for typesetting by hand (quarn-pdf carries its own copy).
install(FILES fonts/quarn-ipaex.map DESTINATION ${CMAKE_INSTALL_DATADIR}/quarn)
# The sheet templates, where quarn-sheet looks beside its bin folder.
if(EXISTS ${PROJECT_SOURCE_DIR}/templates)
  install(DIRECTORY templates/ DESTINATION ${CMAKE_INSTALL_DATADIR}/quarn/templates)
endif()

if(QUARN_ARCHIVE STREQUAL "zip")
  set(CPACK_GENERATOR ZIP)
  set(CPACK_SYSTEM_NAME win64)
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
  set(CPACK_STRIP_FILES ON)
  # The zip holds every file that its README links to: the pictures in docs, HACKING.md, and in
  # place of man/NAME.1 the page as text, doc/NAME.txt (tests/package/archive_links.py checks the
  # packed zip).
  install(DIRECTORY examples/ DESTINATION examples FILES_MATCHING PATTERN "*.DAT")
  file(READ README.md quarn_readme)
  string(REGEX REPLACE "\\(man/([a-z-]+)\\.1\\)" "(doc/\\1.txt)" quarn_readme "${quarn_readme}")
  file(WRITE ${PROJECT_BINARY_DIR}/archive/README.md "${quarn_readme}")
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS README.md)
  install(FILES ${PROJECT_BINARY_DIR}/archive/README.md HACKING.md LICENSE DESTINATION .)
  install(DIRECTORY docs/ DESTINATION docs FILES_MATCHING PATTERN "*.png")
else()
  set(CPACK_GENERATOR TGZ)
endif()
set(CPACK_PACKAGE_VENDOR "the quarn authors")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Printable labels for audio cassettes, from Shift-JIS data files")
set(CPACK_SOURCE_GENERATOR TGZ)
set(CPACK_SOURCE_PACKAGE_FILE_NAME quarn-${PROJECT_VERSION}-source)
set(CPACK_SOURCE_IGNORE_FILES "/\\\\.git/" "/\\\\.git$" "^${PROJECT_SOURCE_DIR}/build[^/]*/"
  "/examples/.*\\\\.(tex|dvi|log|aux|pdf|png)$")

# packaging/deb/options.cmake checks each archive's build and sets up the Debian package;
# stage.cmake finishes its files.
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_SOURCE_DIR}/packaging/deb/options.cmake)
set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/packaging/deb/stage.cmake)
set(CPACK_QUARN_SOURCE_DIR ${PROJECT_SOURCE_DIR})
set(CPACK_QUARN_BUILD_TYPE ${CMAKE_BUILD_TYPE})
set(CPACK_QUARN_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_QUARN_STRIP ${CMAKE_STRIP})
set(CPACK_QUARN_WITH_STUDIO ${QUARN_WITH_STUDIO})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION tex)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "quarn maintainers <maintainers@users.noreply.c-seed-72b87788.example>")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# What quarn-pdf and quarn-sheet run: pLaTeX and dvipdfmx, the IPAex fonts, pdftoppm; and what
# quarn-studio opens the browser with.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS
  "texlive-lang-japanese, fonts-ipaexfont-mincho, fonts-ipaexfont-gothic, poppler-utils, xdg-utils")
# The synopsis before it is CPACK_PACKAGE_DESCRIPTION_SUMMARY; the line end after the last line
# keeps its indent (cpack strips a last line).
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "quarn turns a cassette's data file (album title, recording data, the track
lists of both sides and print settings, in Shift-JIS with CR LF line ends)
into a pLaTeX document that draws the inlay card for the case and the two
labels for the shell, byte for byte the same on every machine.

Its companion programs:
 * quarn-check reports a data file's traps before anything is printed;
 * quarn-pdf typesets the labels into a PDF to print at actual size;
 * quarn-convert converts between UTF-8 texts and data files;
 * quarn-sheet puts the cards and labels of many tapes on few pages;
 * quarn-catalog lists a collection as a web page and a CSV file;
 * quarn-import writes a data file from audio files, CUE sheets, playlists,
   spreadsheet exports and pasted track lists;
 * quarn-studio edits a folder's tapes in the browser, its preview the real
   print.
")
include(CPack)
