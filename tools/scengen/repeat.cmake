# Builds a scenario a second time and compares it with the build's own copy:
# the same recipe must give the same bytes.
file(MAKE_DIRECTORY ${OUT_DIR})
get_filename_component(name ${RECIPE} NAME_WE)
execute_process(COMMAND ${SCENGEN} ${RECIPE} ${OUT_DIR}/${name}.vhx RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "scengen failed on ${RECIPE}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${OUT_DIR}/${name}.vhx ${BUILT} RESULT_VARIABLE differs)
if(differs)
  message(FATAL_ERROR "a second build of ${name} differs from ${BUILT}")
endif()
