# Draws the convergence picture into the build tree as the `plots` target does
# and checks that it is, byte for byte, the committed docs/convergence_history.png.
# -DEXAMPLE=<example_51_convergence> -DGNUPLOT=<gnuplot> -DSOURCE=<source dir> -DWORK=<dir>
file(MAKE_DIRECTORY ${WORK})
execute_process(COMMAND ${EXAMPLE} ${WORK}/convergence_history.dat OUTPUT_QUIET RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the example failed: ${rc}")
endif()
execute_process(COMMAND ${GNUPLOT} -e "data='${WORK}/convergence_history.dat'"
                -e "out='${WORK}/convergence_history.png'"
                ${SOURCE}/docs/plots/convergence_history.gp
                RESULT_VARIABLE rc ERROR_QUIET)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "gnuplot failed: ${rc}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${WORK}/convergence_history.png
                ${SOURCE}/docs/convergence_history.png RESULT_VARIABLE same)
if(NOT same EQUAL 0)
  message(FATAL_ERROR "docs/convergence_history.png is not what `plots` draws now")
endif()
