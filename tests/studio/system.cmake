# quarn-studio: the system's part, opening the browser (POSIX: a stand-in xdg-open). A build
# without Boost.Beast and nlohmann's JSON has no quarn-studio, and no system's part for it.
if(TARGET quarn_studio_system AND QUARN_SYSTEM STREQUAL "posix")
  quarn_add_unit_tests(quarn_studio_system_tests quarn_studio_system open_in_browser_test.cpp)
endif()
