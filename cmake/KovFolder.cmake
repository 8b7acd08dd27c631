# One library per group of folders; each folder's *.cpp are picked up as they appear,
# so adding a file needs no edit here.
function(kov_folder_library name)
  cmake_parse_arguments(ARG "" "" "EXCLUDE" ${ARGN})
  set(srcs "")
  foreach(dir IN LISTS ARG_UNPARSED_ARGUMENTS)
    file(GLOB found CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${dir}/*.cpp ${CMAKE_SOURCE_DIR}/${dir}/*.h)
    list(APPEND srcs ${found})
  endforeach()
  foreach(ex IN LISTS ARG_EXCLUDE)
    list(REMOVE_ITEM srcs ${CMAKE_SOURCE_DIR}/${ex})
  endforeach()
  if(NOT srcs MATCHES "\\.cpp")
    # A folder group with no sources yet still gives a library to link against.
    set(empty ${CMAKE_BINARY_DIR}/empty_${name}.cpp)
    file(WRITE ${empty} "// no sources yet\n")
    list(APPEND srcs ${empty})
  endif()
  add_library(${name} STATIC ${srcs})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
endfunction()

# Programs live in <build>/bin together with what they read beside themselves
# (the language file, map.html), as they would once installed.
set(KOV_BIN_DIR ${CMAKE_BINARY_DIR}/bin)
function(kov_install_beside target)
  set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${KOV_BIN_DIR})
endfunction()

# One GoogleTest program per test folder; every test inside is a CTest test with the given labels.
# NO_PROGRAMS: its tests run none of our programs, so it builds without them.
function(kov_test_folder dir)
  cmake_parse_arguments(ARG "NO_PROGRAMS" "" "LIBS;LABELS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.cpp)
  if(NOT srcs)
    return()
  endif()
  string(REPLACE "/" "_" tname "test_${dir}")
  add_executable(${tname} ${srcs})
  target_link_libraries(${tname} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  target_compile_definitions(${tname} PRIVATE KOV_BIN_DIR="${KOV_BIN_DIR}"
                                              KOV_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
  if(TARGET kovtool AND NOT ARG_NO_PROGRAMS)
    add_dependencies(${tname} kovtool)
  endif()
  if(TARGET kov-manager AND NOT ARG_NO_PROGRAMS)
    add_dependencies(${tname} kov-manager)
  endif()
  gtest_discover_tests(${tname} DISCOVERY_TIMEOUT 120
                       PROPERTIES LABELS "${ARG_LABELS}" TIMEOUT 600)
endfunction()

# A layer of ARCHITECTURE.md's order: one library over its folders that links the layers it
# builds on (USES: each below it; other targets such as Qt modules may be named too). The
# layer_includes test checks every file of the folders against these links, so an include of a
# layer above, or of one not linked, fails.
function(kov_layer name)
  cmake_parse_arguments(ARG "" "" "FOLDERS;USES;EXCLUDE" ${ARGN})
  kov_folder_library(${name} ${ARG_FOLDERS} EXCLUDE ${ARG_EXCLUDE})
  target_link_libraries(${name} PUBLIC ${ARG_USES})
  string(REPLACE ";" "," folders "${ARG_FOLDERS}")
  string(REPLACE ";" "," uses "${ARG_USES}")
  set_property(GLOBAL APPEND PROPERTY KOV_LAYERS "${name}|${folders}|${uses}")
endfunction()

# The layers as defined so far, one line each (name|folders|uses), and the test that checks
# every layer's includes against them.
function(kov_layer_test)
  get_property(layers GLOBAL PROPERTY KOV_LAYERS)
  string(REPLACE ";" "\n" text "${layers}")
  file(WRITE ${CMAKE_BINARY_DIR}/layers.txt "${text}\n")
  add_test(NAME layer_includes
           COMMAND ${CMAKE_COMMAND} -DLAYERS=${CMAKE_BINARY_DIR}/layers.txt
                   -DSOURCE_DIR=${CMAKE_SOURCE_DIR} -P ${CMAKE_SOURCE_DIR}/cmake/KovLayerCheck.cmake)
  set_tests_properties(layer_includes PROPERTIES LABELS nonui)
  # Each layer's objects linked whole, with only what the layer links, into a shared object
  # that may leave nothing undefined: a call into a layer it does not link (one above) fails
  # the build. Not in the sanitizer trees, whose runtimes are resolved only in the programs.
  if(KOV_SANITIZE STREQUAL "" AND NOT KOV_FUZZ)
    set(empty ${CMAKE_BINARY_DIR}/empty_layer_link.cpp)
    file(WRITE ${empty} "// the layer's own objects are the content\n")
    foreach(line IN LISTS layers)
      string(REPLACE "|" ";" parts "${line}")
      list(GET parts 0 layer)
      add_library(${layer}_link_check SHARED ${empty})
      target_link_libraries(${layer}_link_check PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,${layer}>")
      target_link_options(${layer}_link_check PRIVATE LINKER:--no-undefined LINKER:--strip-debug)
      set_target_properties(${layer}_link_check PROPERTIES AUTOMOC OFF AUTORCC OFF
                            LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/layer_link_check)
    endforeach()
  endif()
endfunction()
