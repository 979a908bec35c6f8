# quarn-studio: the preview's tests. The units on every build; the runs of the real TeX tools
# (labelled typeset) on POSIX, where they count the processes and directories left.
quarn_add_unit_tests(quarn_studio_preview_tests quarn_studio_preview preview_test.cpp)
if(GTest_FOUND AND QUARN_SYSTEM STREQUAL "posix")
  add_executable(quarn_studio_preview_typeset_tests preview_typeset_test.cpp)
  target_link_libraries(quarn_studio_preview_typeset_tests PRIVATE quarn_studio_preview GTest::gtest_main)
  target_compile_definitions(quarn_studio_preview_typeset_tests PRIVATE
    QUARN_PROGRAM="$<TARGET_FILE:quarn>" QUARN_PDF_PROGRAM="$<TARGET_FILE:quarn-pdf>"
    SOURCE_DIR="${PROJECT_SOURCE_DIR}" BINARY_DIR="${CMAKE_CURRENT_BINARY_DIR}")
  add_dependencies(quarn_studio_preview_typeset_tests quarn quarn-pdf)
  gtest_discover_tests(quarn_studio_preview_typeset_tests PROPERTIES LABELS typeset)
endif()
