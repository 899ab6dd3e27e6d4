# Settings every target of ours shares, and the layer libraries.

# Standard, warnings, (for Qt targets) moc and (for executables of the
# sanitizer build) the sanitizers' runtime options, in one place.
function(tabulift_target_defaults target)
  target_compile_features(${target} PRIVATE cxx_std_20)
  target_compile_options(${target} PRIVATE -Wall -Wextra)
  get_target_property(links ${target} LINK_LIBRARIES)
  if(links MATCHES "Qt6::")
    set_target_properties(${target} PROPERTIES AUTOMOC ON)
  endif()
  get_target_property(type ${target} TYPE)
  if(TARGET tabulift_sanitizer_defaults AND type STREQUAL "EXECUTABLE")
    target_link_libraries(${target} PRIVATE tabulift_sanitizer_defaults)
  endif()
endfunction()

# tabulift_layer(NAME FOLDER SOURCES files... [PUBLIC libs...] [PRIVATE libs...])
#
# One static library per layer of src/. Its headers are reached as
# "FOLDER/Header.h" only through an include tree of its own in the build
# folder, which holds links to the headers listed here and nothing else. A
# library therefore sees the headers of the layers it links and no others:
# including a layer above (or beside) it fails to compile.
function(tabulift_layer name folder)
  cmake_parse_arguments(PARSE_ARGV 2 L "" "" "SOURCES;PUBLIC;PRIVATE")
  set(tree ${CMAKE_BINARY_DIR}/include/${name})
  set(abs_sources)
  foreach(f ${L_SOURCES})
    set(src ${CMAKE_CURRENT_SOURCE_DIR}/${f})
    list(APPEND abs_sources ${src})
    if(f MATCHES "\\.h$")
      get_filename_component(dir ${tree}/${folder}/${f} DIRECTORY)
      file(MAKE_DIRECTORY ${dir})
      file(CREATE_LINK ${src} ${tree}/${folder}/${f} SYMBOLIC)
    endif()
  endforeach()
  add_library(${name} STATIC ${abs_sources})
  target_include_directories(${name} PUBLIC ${tree})
  if(L_PUBLIC)
    target_link_libraries(${name} PUBLIC ${L_PUBLIC})
  endif()
  if(L_PRIVATE)
    target_link_libraries(${name} PRIVATE ${L_PRIVATE})
  endif()
  tabulift_target_defaults(${name})
endfunction()
