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
