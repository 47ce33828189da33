# Draws docs/<NAME>.png into the build tree as the `plots` target does and
# checks that it is, byte for byte, the committed picture.
# -DNAME=<picture> -DEXAMPLE=<program writing the data> -DGNUPLOT=<gnuplot>
# -DSOURCE=<source dir> -DWORK=<dir>
file(MAKE_DIRECTORY ${WORK})
execute_process(COMMAND ${EXAMPLE} ${WORK}/${NAME}.dat OUTPUT_QUIET RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the example failed: ${rc}")
endif()
execute_process(COMMAND ${GNUPLOT} -e "data='${WORK}/${NAME}.dat'" -e "out='${WORK}/${NAME}.png'"
                ${SOURCE}/docs/plots/${NAME}.gp
                RESULT_VARIABLE rc ERROR_QUIET)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "gnuplot failed: ${rc}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${WORK}/${NAME}.png
                ${SOURCE}/docs/${NAME}.png RESULT_VARIABLE same)
if(NOT same EQUAL 0)
  message(FATAL_ERROR "docs/${NAME}.png is not what `plots` draws now")
endif()
