# How a program is added: its core library, its executable, its installation and its man page
# (cmake/man_pages.cmake), so that every program of the family goes into the release archives
# the same way. The programs themselves are listed in CMakeLists.txt.

# quarn_add_program(NAME [CORE LIBRARY] [SOURCES ...] [LIBS ...] [DEFINES ...] MAIN ENTRY
#                   [MAN PAGE]): a program. Its core LIBRARY (NAME's "-" as "_" and "_core" when
# not named) is made of SOURCES, linking LIBS, or is an existing library when SOURCES are not
# given; the executable is ENTRY on that core (and on LIBS, for an existing one); DEFINES go to
# both (QUARN_VERSION goes to every target, cmake/compiler.cmake). It is installed, packed into
# the release archives, and its man page PAGE (default man/NAME.1) goes with it: as a page, or as
# text (doc/NAME.txt, by groff) in the Windows archive.
function(quarn_add_program name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "CORE;MAIN;MAN" "SOURCES;LIBS;DEFINES")
  if(NOT arg_CORE)
    string(REPLACE "-" "_" arg_CORE "${name}_core")
  endif()
  if(NOT arg_MAN)
    set(arg_MAN man/${name}.1)
  endif()
  set(defines ${arg_DEFINES})
  if(arg_SOURCES)
    add_library(${arg_CORE} STATIC ${arg_SOURCES})
    target_include_directories(${arg_CORE} PUBLIC src)
    target_link_libraries(${arg_CORE} PUBLIC ${arg_LIBS})
    if(defines)
      target_compile_definitions(${arg_CORE} PRIVATE ${defines})
    endif()
  endif()
  add_executable(${name} ${arg_MAIN})
  # A core made elsewhere (quarn's, quarn-convert's) brings its own links; LIBS adds the rest.
  if(arg_SOURCES)
    target_link_libraries(${name} PRIVATE ${arg_CORE})
  else()
    target_link_libraries(${name} PRIVATE ${arg_CORE} ${arg_LIBS})
  endif()
  if(defines)
    target_compile_definitions(${name} PRIVATE ${defines})
  endif()
  install(TARGETS ${name} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  quarn_man_page(${name} ${arg_MAN} ${arg_CORE}_man_text)
endfunction()
