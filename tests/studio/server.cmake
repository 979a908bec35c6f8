# quarn-studio: the server's tests, over loopback with the real program (Python 3, standard
# library only; the processes are told from /proc, so Linux only).
# A build without Boost.Beast and nlohmann's JSON has no quarn-studio, and none of these.
if(NOT TARGET quarn-studio)
  return()
endif()
find_package(Python3 COMPONENTS Interpreter)
if(Python3_Interpreter_FOUND AND CMAKE_SYSTEM_NAME STREQUAL "Linux")
  foreach(part security save burst tex_killed companions idle handoff)
    add_test(NAME studio_server_${part}
      COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/server_test.py ${part} $<TARGET_FILE:quarn-studio>
        ${PROJECT_SOURCE_DIR})
    set_tests_properties(studio_server_${part} PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 600)
  endforeach()
  set_tests_properties(studio_server_burst studio_server_tex_killed studio_server_companions studio_server_idle
    PROPERTIES LABELS typeset)
endif()
# The Windows build under Wine: it starts, answers its page over loopback, and says the TeX
# tools are missing as quarn-pdf says it.
if(Python3_Interpreter_FOUND AND QUARN_UNDER_WINE)
  quarn_test_program(studio_pdf_program quarn-pdf)
  add_test(NAME studio_wine
    COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/wine_test.py ${QUARN_WINE} ${QUARN_WINE_DIR}
      $<TARGET_FILE:quarn-studio> ${studio_pdf_program} ${PROJECT_SOURCE_DIR}/examples/TAPE.DAT)
  quarn_program_tests(studio_wine)
  set_tests_properties(studio_wine PROPERTIES SKIP_RETURN_CODE 77)
endif()
