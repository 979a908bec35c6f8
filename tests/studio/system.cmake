# quarn-studio: the system's part, opening the browser (POSIX: a stand-in xdg-open).
if(NOT WIN32)
  quarn_add_unit_tests(quarn_studio_system_tests quarn_studio_system open_in_browser_test.cpp)
endif()
