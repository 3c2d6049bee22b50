# The built-in icon set: icongen (generator/) draws it from iconset.txt and checks it at build
# time; its outputs, the constant table and the icon-id header, belong to utwidget. A description
# that breaks a rule of the set fails the build with one line per fault.
set(icons_dir "${CMAKE_CURRENT_LIST_DIR}")
get_target_property(utwidget_sources utwidget SOURCES)
list(FILTER utwidget_sources EXCLUDE REGEX "/src/icons/generator/")
set_property(TARGET utwidget PROPERTY SOURCES ${utwidget_sources})

file(GLOB icongen_sources CONFIGURE_DEPENDS "${icons_dir}/generator/*.cpp")
add_executable(icongen ${icongen_sources})
target_compile_options(icongen PRIVATE ${NOZZLE_WARNINGS})
target_include_directories(icongen PRIVATE "${PROJECT_SOURCE_DIR}")

set(icons_generated_root "${CMAKE_BINARY_DIR}/generated")
set(icons_generated "${icons_generated_root}/protocol/ISO11783/UtWidget/src/icons")
add_custom_command(
  OUTPUT "${icons_generated}/UtIconSetData.cpp" "${icons_generated}/UtIconId.h"
  COMMAND "${CMAKE_COMMAND}" -E make_directory "${icons_generated}"
  COMMAND icongen "${icons_dir}/iconset.txt" --source "${icons_generated}/UtIconSetData.cpp"
          --ids "${icons_generated}/UtIconId.h"
  DEPENDS icongen "${icons_dir}/iconset.txt"
  COMMENT "Drawing and checking the icon set"
  VERBATIM)
target_sources(utwidget PRIVATE "${icons_generated}/UtIconSetData.cpp" "${icons_generated}/UtIconId.h")
target_include_directories(utwidget PUBLIC "${icons_generated_root}")
if(BUILD_TESTING AND TARGET utwidget_tests)
  # The generator's own checks are tested on broken copies of the description.
  target_compile_definitions(utwidget_tests PRIVATE NOZZLE_ICONGEN="$<TARGET_FILE:icongen>"
                             NOZZLE_ICONSET="${icons_dir}/iconset.txt")
  add_dependencies(utwidget_tests icongen)
endif()
