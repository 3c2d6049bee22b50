# The VT client's built-in bitmaps: isowsbitmapgen (this folder) draws them at build time; its
# output, the constant tables behind isowsBitmaps.h, belongs to isoecu.
set(bitmapgen_dir "${CMAKE_CURRENT_LIST_DIR}")
get_target_property(isoecu_sources isoecu SOURCES)
list(FILTER isoecu_sources EXCLUDE REGEX "/src/isows/bitmapgen/")
set_property(TARGET isoecu PROPERTY SOURCES ${isoecu_sources})

file(GLOB bitmapgen_sources CONFIGURE_DEPENDS "${bitmapgen_dir}/*.cpp")
add_executable(isowsbitmapgen ${bitmapgen_sources})
target_compile_options(isowsbitmapgen PRIVATE ${NOZZLE_WARNINGS})
target_include_directories(isowsbitmapgen PRIVATE "${PROJECT_SOURCE_DIR}")

set(bitmapgen_output "${CMAKE_BINARY_DIR}/generated/protocol/ISO11783/ecu/src/isows/isowsBitmapData.cpp")
get_filename_component(bitmapgen_output_dir "${bitmapgen_output}" DIRECTORY)
add_custom_command(
  OUTPUT "${bitmapgen_output}"
  COMMAND "${CMAKE_COMMAND}" -E make_directory "${bitmapgen_output_dir}"
  COMMAND isowsbitmapgen "${bitmapgen_output}"
  DEPENDS isowsbitmapgen
  COMMENT "Drawing the VT client's built-in bitmaps"
  VERBATIM)
target_sources(isoecu PRIVATE "${bitmapgen_output}")
