# quarn-studio: the server's tests, over loopback with the real program (Python 3, standard
# library only; the processes are told from /proc, so Linux only).
find_package(Python3 COMPONENTS Interpreter)
if(Python3_Interpreter_FOUND AND CMAKE_SYSTEM_NAME STREQUAL "Linux")
  foreach(part security save burst tex_killed)
    add_test(NAME studio_server_${part}
      COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/server_test.py ${part} $<TARGET_FILE:quarn-studio>
        ${PROJECT_SOURCE_DIR})
    set_tests_properties(studio_server_${part} PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 600)
  endforeach()
  set_tests_properties(studio_server_burst studio_server_tex_killed PROPERTIES LABELS typeset)
endif()
