# quarn-studio: the browser's tests. The page in headless Chromium against the real program on a
# copy of the examples, on the native build (Chromium drives it from here); screenshots stay in
# browser/ here. Run only it: ctest -L browser.
if(CMAKE_CROSSCOMPILING OR NOT TARGET quarn-studio)
  return()
endif()
add_test(NAME studio_browser
  COMMAND bash ${PROJECT_SOURCE_DIR}/tests/browser_test.sh ${CMAKE_CURRENT_SOURCE_DIR}/browser_test.py
    $<TARGET_FILE:quarn-studio> ${PROJECT_SOURCE_DIR}
    ${CMAKE_CURRENT_BINARY_DIR}/browser)
set_tests_properties(studio_browser PROPERTIES LABELS browser SKIP_RETURN_CODE 77 TIMEOUT 300)
