# How every target is compiled and linked: the version every program shows, the scan's choice,
# the warnings, the floating-point rule, the platform's link options (cmake/platform.cmake, read
# first), the sanitizers and the fuzzer's coverage. Included before any target is made.

# The version every program shows, from project() and nowhere else.
add_compile_definitions(QUARN_VERSION="${PROJECT_VERSION}")

if(QUARN_PORTABLE_SCAN)
  add_compile_definitions(QUARN_PORTABLE_SCAN)
endif()

# Every printed hundredth depends on each value being rounded to double as written: no fused
# multiply-add, no fast math.
add_compile_options(-Wall -Wextra -Wpedantic -ffp-contract=off -fno-fast-math)
# Debian's valgrind cannot read the DWARF 5 that clang writes by default, and the golden runs go
# through memcheck.
if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  add_compile_options(-gdwarf-4)
endif()
if(QUARN_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()

add_link_options(${QUARN_LINK_OPTIONS})

if(QUARN_FUZZ)
  # The library gets the coverage feedback that guides the fuzzer; only the target links libFuzzer.
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()
