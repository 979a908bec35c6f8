# Run by cpack between installing into its staging folder and packing it
# (CPACK_PRE_BUILD_SCRIPTS): what only the Debian package has, in Debian's places and forms.
if(NOT CPACK_GENERATOR STREQUAL "DEB")
  return()
endif()
set(source ${CPACK_QUARN_SOURCE_DIR}/packaging/deb)
set(usr ${CPACK_TEMPORARY_INSTALL_DIRECTORY}/usr)
if(NOT IS_DIRECTORY ${usr}/bin)
  message(FATAL_ERROR "no ${usr}/bin: cpack staged the package somewhere else")
endif()

# The changelog names the version it packs: a release without its own entry is stopped here.
file(STRINGS ${source}/changelog top LIMIT_COUNT 1)
if(NOT top MATCHES "^quarn \\(${CPACK_PACKAGE_VERSION}\\) ")
  message(FATAL_ERROR "packaging/deb/changelog begins with \"${top}\": "
    "add an entry for quarn ${CPACK_PACKAGE_VERSION} at its top")
endif()

# gzip -9n: the best compression, and no name or time stamp, so that the same files give the
# same package.
function(quarn_gzip file)
  execute_process(COMMAND gzip -9nf ${file} RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "gzip -9n ${file} failed")
  endif()
endfunction()

# Stripped as dh_strip strips a program: its symbols, and the compiler's notes that nothing reads.
file(GLOB programs ${usr}/bin/*)
foreach(program IN LISTS programs)
  execute_process(COMMAND ${CPACK_QUARN_STRIP} --remove-section=.comment --remove-section=.note
    ${program} RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${CPACK_QUARN_STRIP} ${program} failed")
  endif()
endforeach()

file(GLOB pages ${usr}/share/man/man1/*.1)
foreach(page IN LISTS pages)
  quarn_gzip(${page})
endforeach()

set(doc ${usr}/share/doc/quarn)
file(COPY ${source}/copyright DESTINATION ${doc}
  FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
file(COPY ${source}/changelog DESTINATION ${doc}
  FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
# quarn is its own upstream, so its version has no Debian revision: a native package, whose
# changelog Debian names changelog.gz.
quarn_gzip(${doc}/changelog)
# The bundled examples, to try the programs on: cp /usr/share/doc/quarn/examples/TAPE.DAT .
file(GLOB examples ${CPACK_QUARN_SOURCE_DIR}/examples/*.DAT)
file(COPY ${examples} DESTINATION ${doc}/examples
  FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
