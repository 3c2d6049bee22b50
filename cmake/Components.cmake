# Helpers that turn a component folder into a static library and its doctest executable.
#
# Sources are globbed, so adding a file never needs an edit here: every *.cpp below the
# component folder belongs to the library, except those under tests/ (the test executable).
# Includes are written from the repository root ("base/src/debuglog/cdebug.h"), so the path of a
# header tells which component it belongs to.

set(NOZZLE_WARNINGS -Wall -Wextra)
if(NOZZLE_WERROR)
  list(APPEND NOZZLE_WARNINGS -Werror)
endif()

if(NOZZLE_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
  # Position-dependent programs: a sanitizer's check sites each carry addresses of their source
  # locations and types, which a position-independent program fixes up at every start (millions of
  # relocations, near a second for a large test program). The suite starts its programs a few
  # thousand times.
  add_link_options(-no-pie)
endif()
# The test programs' own sources (and the benchmarks') are checked by AddressSanitizer only: the
# undefined-behaviour checks cost a test source near a third of its compile time, and the
# libraries under test keep them.
set(NOZZLE_TEST_SANITIZE_OPTIONS "")
if(NOZZLE_SANITIZE)
  set(NOZZLE_TEST_SANITIZE_OPTIONS -fno-sanitize=undefined)
endif()
if(NOZZLE_TSAN)
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()

function(nozzle_component name)
  # PRIVILEGED_TESTS: the tests run as the caller (the thread runtime checks real-time scheduling).
  cmake_parse_arguments(ARG "PRIVILEGED_TESTS" "" "DEPS;TEST_DEPS" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp" "${CMAKE_CURRENT_SOURCE_DIR}/*.c")
  list(FILTER srcs EXCLUDE REGEX "/tests/")
  # An empty component still gives a library, so dependents link while it is being built up.
  set(stub "${CMAKE_CURRENT_BINARY_DIR}/${name}_component.cpp")
  if(NOT EXISTS "${stub}")
    file(WRITE "${stub}" "// Keeps the ${name} library non-empty.\nnamespace { [[maybe_unused]] int ${name}_component_anchor; }\n")
  endif()
  add_library(${name} STATIC ${srcs} "${stub}")
  target_include_directories(${name} PUBLIC "${PROJECT_SOURCE_DIR}")
  target_compile_options(${name} PRIVATE ${NOZZLE_WARNINGS})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS} Threads::Threads ${CMAKE_DL_LIBS})

  if(BUILD_TESTING)
    file(GLOB_RECURSE tsrcs CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp")
    if(tsrcs)
      add_executable(${name}_tests ${tsrcs})
      target_compile_options(${name}_tests PRIVATE ${NOZZLE_WARNINGS})
      target_link_libraries(${name}_tests PRIVATE ${name} ${ARG_TEST_DEPS} testmain)
      if(NOT ARG_PRIVILEGED_TESTS)
        # Tests of code that may touch the storage folders run through the wrapper that keeps
        # them out of the product's folders (see tests/unprivileged.sh).
        set_target_properties(${name}_tests PROPERTIES CROSSCOMPILING_EMULATOR "${PROJECT_SOURCE_DIR}/tests/unprivileged.sh")
      endif()
      # Each doctest TEST_SUITE name becomes the CTest label of its cases.
      doctest_discover_tests(${name}_tests TEST_PREFIX "${name}:" ADD_LABELS 1
                             WORKING_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}")
    endif()
  endif()
endfunction()

# A benchmark or tool program made of one source file.
function(nozzle_program name src)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  add_executable(${name} ${src})
  target_compile_options(${name} PRIVATE ${NOZZLE_WARNINGS})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS})
endfunction()

# A program of the system or a tool under sim/: every *.cpp of the calling folder (tests/ apart),
# linked with the given libraries; the binary lands in <build>/bin so that end-to-end tests and
# the run command find every program in one place (NOZZLE_BIN_DIR in test code).
function(nozzle_app name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp")
  list(FILTER srcs EXCLUDE REGEX "/tests/")
  add_executable(${name} ${srcs})
  target_compile_options(${name} PRIVATE ${NOZZLE_WARNINGS})
  target_include_directories(${name} PRIVATE "${PROJECT_SOURCE_DIR}")
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} Threads::Threads)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${PROJECT_BINARY_DIR}/bin")
endfunction()

# Libraries a benchmark or fuzz source links: the words of its "// link: a b c" line, or the
# given defaults when it has none. Keeps each program's dependencies beside its code.
function(nozzle_source_links out src)
  file(STRINGS "${src}" lines REGEX "^// link:")
  if(lines)
    list(GET lines 0 line)
    string(REGEX REPLACE "^// link:[ ]*" "" line "${line}")
    separate_arguments(deps UNIX_COMMAND "${line}")
  else()
    set(deps ${ARGN})
  endif()
  set(${out} ${deps} PARENT_SCOPE)
endfunction()

# Links every program with mold, or else lld, where NOZZLE_FAST_LINKER is on and one is installed:
# the test build links some hundred programs, each far faster than with the default linker.
macro(nozzle_choose_linker)
  if(NOZZLE_FAST_LINKER)
    include(CheckLinkerFlag)
    foreach(linker mold lld)
      find_program(NOZZLE_${linker}_PROGRAM NAMES ${linker} ld.${linker})
      if(NOZZLE_${linker}_PROGRAM)
        check_linker_flag(CXX "-fuse-ld=${linker}" NOZZLE_LINKS_WITH_${linker})
        if(NOZZLE_LINKS_WITH_${linker})
          add_link_options("-fuse-ld=${linker}")
          message(STATUS "Linking with ${linker}")
          break()
        endif()
      endif()
    endforeach()
  endif()
endmacro()

# Every build-system target of a folder and the folders below it.
function(nozzle_targets_below out dir)
  get_property(found DIRECTORY "${dir}" PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY "${dir}" PROPERTY SUBDIRECTORIES)
  foreach(sub ${subdirs})
    nozzle_targets_below(below "${sub}")
    list(APPEND found ${below})
  endforeach()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# With NOZZLE_TEST_UNITY above 1, a test program's test sources (those under a tests/ folder)
# are compiled that many to a unit: most of a test source's compile time goes into code that its
# neighbours instantiate too (doctest's checks, the standard containers), and the test build
# compiles some three hundred of them. The program's own code, and the test sources whose names
# clash with a neighbour's (helpers of the same name in unnamed namespaces, headers that cannot
# meet), are compiled alone: a test source that fails to compile only in a unit goes on the list
# below. A plain build compiles every source alone, so each still includes what it uses.
set(NOZZLE_TEST_SOURCES_ALONE
    apps/bellhaven/tests/test_bellhavenHandler.cpp
    apps/bellhaven/tests/test_bellhavenNozzles.cpp
    apps/bellhaven/tests/test_bellhavenProcess.cpp
    apps/bellhaven/tests/test_bellhavenTranslation.cpp
    apps/corrimal/pool/tests/test_vtAccepts.cpp
    apps/corrimal/tests/e2e/test_nozzleSelectionE2e.cpp
    apps/corrimal/tests/e2e/test_poolOnVtE2e.cpp
    apps/corrimal/tests/test_alarms.cpp
    apps/corrimal/tests/test_diagnosticPage.cpp
    apps/corrimal/tests/test_errorsOverReturn.cpp
    apps/corrimal/tests/test_alarmOnVt.cpp
    apps/corrimal/tests/test_keyPictures.cpp
    apps/corrimal/tests/test_nozzles.cpp
    apps/corrimal/tests/test_runscreen.cpp
    apps/corrimal/tests/test_screenHandlers.cpp
    apps/corrimal/tests/test_speedclock.cpp
    apps/corrimal/tests/test_startCompletion.cpp
    apps/corrimal/tests/test_systemOverview.cpp
    apps/corrimal/tests/test_workingDrivers.cpp
    base/tests/test_datastore.cpp
    base/tests/test_fileWatcherEvents.cpp
    base/tests/test_profiler.cpp
    base/tests/test_serialLink.cpp
    controller/hardware/tests/test_iioDevice.cpp
    controller/service/tests/test_dunmereRequests.cpp
    controller/service/tests/test_dunmereServer.cpp
    implment/pulsara/tests/test_import.cpp
    protocol/ISO11783/Proprietary/tests/oem2/test_oem2ReceiveSettings.cpp
    protocol/ISO11783/Proprietary/tests/oem2/test_oem2Supervision.cpp
    protocol/ISO11783/UtWidget/tests/screens/test_menuMask.cpp
    protocol/ISO11783/UtWidget/tests/test_bitmap.cpp
    protocol/ISO11783/UtWidget/tests/test_bitmapSwap.cpp
    protocol/ISO11783/UtWidget/tests/test_e2eBitmap.cpp
    protocol/ISO11783/UtWidget/tests/test_e2ePopup.cpp
    protocol/ISO11783/UtWidget/tests/test_e2ePopupInfo.cpp
    protocol/ISO11783/UtWidget/tests/test_e2eSoftkey.cpp
    protocol/ISO11783/UtWidget/tests/test_e2eSoftkeyIcon.cpp
    protocol/ISO11783/UtWidget/tests/test_e2eString.cpp
    protocol/ISO11783/UtWidget/tests/test_setupPage.cpp
    protocol/ISO11783/UtWidget/tests/test_softkeyText.cpp
    protocol/ISO11783/UtWidget/tests/test_stringValue.cpp
    protocol/ISO11783/base/tests/test_muxClientGlenrick.cpp
    protocol/ISO11783/base/tests/test_tecuEngine.cpp
    protocol/ISO11783/base/tests/test_tecuModule.cpp
    protocol/ISO11783/base/tests/test_tpRxEngine.cpp
    protocol/ISO11783/base/tests/test_tpTxSession.cpp
    protocol/ISO11783/base/tests/test_transportTasks.cpp
    protocol/ISO11783/base/tests/test_vtResponses.cpp
    protocol/ISO11783/ecu/tests/test_vtcPoolControl.cpp
    protocol/ISO11783/ecu/tests/test_vtcSimVt.cpp
    protocol/ISO11783/ecu/tests/test_wsmSimVt.cpp
    protocol/ISO11783/objpool/tests/test_inputFields.cpp
    protocol/ISO11783/objpool/tests/test_language.cpp
    protocol/ISO11783/objpool/tests/test_outputs.cpp
    protocol/ISO11783/objpool/tests/test_workingSet.cpp
    sim/vt/node/tests/test_vtScreensE2e.cpp
    sim/vt/node/tests/test_vtUploadE2e.cpp
    sim/vt/server/tests/test_vtPool.cpp
    sw_drv/RTkernel/tests/test_threadfunc.cpp
)
function(nozzle_test_units program)
  set_target_properties(${program} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${NOZZLE_TEST_UNITY})
  get_target_property(sources ${program} SOURCES)
  get_target_property(source_dir ${program} SOURCE_DIR)
  foreach(source ${sources})
    get_filename_component(path "${source}" ABSOLUTE BASE_DIR "${source_dir}")
    file(RELATIVE_PATH relative "${PROJECT_SOURCE_DIR}" "${path}")
    if(NOT relative MATCHES "(^|/)tests/" OR relative IN_LIST NOZZLE_TEST_SOURCES_ALONE)
      set_source_files_properties("${path}" TARGET_DIRECTORY ${program} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
    endif()
  endforeach()
endfunction()

# Called once at the end of the top-level list: every program that links testmain, wherever its
# folder defined it, compiles its own sources with NOZZLE_TEST_CODE_OPTIONS (-O0 by default: the
# test code's many checks cost more to optimise than they gain; the libraries under test keep the
# build's optimisation and sanitizers) and, with NOZZLE_TEST_PCH, includes one shared precompiled
# header of doctest and common standard headers ahead of each source (a test source must then not
# set DOCTEST_CONFIG_* macros of its own; only tests/test_main.cpp does, and it is not a test
# program). Nothing is needed in a folder's list for a new test program to get both.
function(nozzle_tune_test_programs)
  nozzle_targets_below(targets "${PROJECT_SOURCE_DIR}")
  set(programs "")
  foreach(target ${targets})
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "EXECUTABLE")
      get_target_property(links ${target} LINK_LIBRARIES)
      if(links AND "testmain" IN_LIST links)
        list(APPEND programs ${target})
      endif()
    endif()
  endforeach()
  if(NOT programs)
    return()
  endif()
  if(NOZZLE_TEST_PCH)
    # The header is built by a target of its own with the test programs' options, so that each
    # of them can use it; a test program whose options differ gets a warning and compiles its
    # sources without it, still correctly.
    set(pch_warning "")
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
      set(pch_warning -Wno-error=invalid-pch)
    endif()
    # C sources of a test program get an empty header of their own (a program must find one
    # for each of its languages).
    set(anchor_dir "${PROJECT_BINARY_DIR}/testpch")
    foreach(file anchor.cpp anchor.c nothing.h)
      if(NOT EXISTS "${anchor_dir}/${file}")
        file(WRITE "${anchor_dir}/${file}" "/* The precompiled test header's target (cmake/Components.cmake). */\n")
      endif()
    endforeach()
    add_library(testpch OBJECT "${anchor_dir}/anchor.cpp" "${anchor_dir}/anchor.c")
    target_compile_options(testpch PRIVATE ${NOZZLE_WARNINGS} ${NOZZLE_TEST_CODE_OPTIONS} ${NOZZLE_TEST_SANITIZE_OPTIONS}
                                           ${pch_warning})
    target_link_libraries(testpch PRIVATE doctest::doctest)
    # A compiler cache takes sources with a precompiled header only when told that it may.
    set(pch_launcher "")
    if(CMAKE_CXX_COMPILER_LAUNCHER MATCHES "ccache")
      set(pch_launcher env CCACHE_SLOPPINESS=pch_defines,time_macros ${CMAKE_CXX_COMPILER_LAUNCHER})
      set_target_properties(testpch PROPERTIES CXX_COMPILER_LAUNCHER "${pch_launcher}" C_COMPILER_LAUNCHER "${pch_launcher}")
    endif()
    target_precompile_headers(testpch PRIVATE
      "$<$<COMPILE_LANGUAGE:CXX>:${PROJECT_SOURCE_DIR}/tests/support/precompiled.h>"
      "$<$<COMPILE_LANGUAGE:C>:${anchor_dir}/nothing.h>")
  endif()
  foreach(program ${programs})
    if(NOZZLE_TEST_UNITY GREATER 1)
      nozzle_test_units(${program})
    endif()
    target_compile_options(${program} PRIVATE ${NOZZLE_TEST_CODE_OPTIONS} ${NOZZLE_TEST_SANITIZE_OPTIONS})
    if(NOZZLE_TEST_PCH)
      target_precompile_headers(${program} REUSE_FROM testpch)
      target_compile_options(${program} PRIVATE ${pch_warning})
      if(pch_launcher)
        set_target_properties(${program} PROPERTIES CXX_COMPILER_LAUNCHER "${pch_launcher}" C_COMPILER_LAUNCHER "${pch_launcher}")
      endif()
    endif()
  endforeach()
endfunction()
