# The man pages: each program's page installed as it is (QUARN_MAN_FORM page), or turned into
# plain text by groff for the Windows zip, which has no man (QUARN_MAN_FORM text: doc/NAME.txt).
# quarn_add_program calls quarn_man_page for every program.

if(QUARN_MAN_FORM STREQUAL "text")
  find_program(QUARN_GROFF groff)
  find_program(QUARN_PRECONV preconv)
endif()

# quarn_man_page(NAME PAGE TARGET): NAME's man page PAGE (relative to the source tree) installed
# in its form; the text is made by the target TARGET, part of every build.
function(quarn_man_page name page target)
  set(file ${PROJECT_SOURCE_DIR}/${page})
  if(NOT EXISTS ${file})
    message(FATAL_ERROR "${name} has no man page ${page}")
  endif()
  if(QUARN_MAN_FORM STREQUAL "page")
    install(FILES ${file} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  else()
    if(NOT (QUARN_GROFF AND QUARN_PRECONV))
      message(FATAL_ERROR "groff is needed for the man pages in the archive (Debian: groff-base)")
    endif()
    set(text ${PROJECT_BINARY_DIR}/doc/${name}.txt)
    add_custom_command(OUTPUT ${text}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/doc
      COMMAND sh -c "'${QUARN_PRECONV}' -e utf-8 '${file}' | '${QUARN_GROFF}' -man -Tutf8 -P-cbou > '${text}'"
      DEPENDS ${file} VERBATIM)
    add_custom_target(${target} ALL DEPENDS ${text})
    install(FILES ${text} DESTINATION doc)
  endif()
endfunction()
