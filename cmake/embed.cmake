# Files of the source tree built into a program: the pages' style, script and HTML, and the font
# map. They stay files of their own, so that they read as CSS, JavaScript, HTML or a map and are
# edited as such; the program carries them byte for byte, with no file beside it to install.

# quarn_embed_files(TARGET HEADER NAME FILE [NAME FILE ...]): the header HEADER, which TARGET
# includes, holding each FILE (relative to the source tree) as the C++ string constant NAME.
# CMake configures again when a FILE changes.
function(quarn_embed_files target header)
  set(names_and_files ${ARGN})
  list(LENGTH names_and_files count)
  math(EXPR odd "${count} % 2")
  if(count EQUAL 0 OR odd)
    message(FATAL_ERROR "quarn_embed_files(${target} ${header}): give NAME FILE pairs")
  endif()
  # One raw string each, closed by a delimiter that the file must not hold.
  set(close ")quarn_embed\"")
  set(sources)
  set(constants)
  set(index 0)
  while(names_and_files)
    list(POP_FRONT names_and_files name file)
    file(READ ${PROJECT_SOURCE_DIR}/${file} quarn_embed_${index})
    string(FIND "${quarn_embed_${index}}" "${close}" at)
    if(NOT at EQUAL -1)
      message(FATAL_ERROR "${file} holds ${close}, which closes its string in ${header}")
    endif()
    string(APPEND constants "constexpr char ${name}[] = R\"quarn_embed(@quarn_embed_${index}@${close};\n")
    list(APPEND sources ${file})
    set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
      ${PROJECT_SOURCE_DIR}/${file})
    math(EXPR index "${index} + 1")
  endwhile()
  list(JOIN sources ", " sources)
  set(dir ${PROJECT_BINARY_DIR}/generated/${target})
  file(CONFIGURE OUTPUT ${dir}/${header} @ONLY CONTENT
    "// Made by CMake (quarn_embed_files, cmake/embed.cmake) from ${sources}: edit those.\n#pragma once\n\n${constants}")
  target_include_directories(${target} PRIVATE ${dir})
endfunction()
