# Builds a scenario a second time and compares it with the build's own copy:
# the same recipe must give the same bytes. The second build runs from
# another folder, with another temporary folder and, under the address
# sanitizer, fresh memory filled with another byte, so that a path, or
# memory never written, that reaches the file shows as a difference.
file(MAKE_DIRECTORY ${OUT_DIR}/tmp)
# The same file name as the build's copy: the name is part of the file.
get_filename_component(name ${BUILT} NAME)
set(asan "$ENV{ASAN_OPTIONS}")
if(asan)
  string(APPEND asan ":")
endif()
string(APPEND asan "malloc_fill_byte=90:max_malloc_fill_size=1073741824")
execute_process(COMMAND ${CMAKE_COMMAND} -E env TMPDIR=${OUT_DIR}/tmp ASAN_OPTIONS=${asan}
    ${SCENGEN} ${RECIPE} ${name}
  WORKING_DIRECTORY ${OUT_DIR} RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "scengen failed on ${RECIPE}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${OUT_DIR}/${name} ${BUILT} RESULT_VARIABLE differs)
if(differs)
  message(FATAL_ERROR "a second build of ${name} differs from ${BUILT}")
endif()
