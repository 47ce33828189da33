# Fails when Doxygen wrote any warning.
if(EXISTS ${WARNINGS})
  file(READ ${WARNINGS} text)
  string(STRIP "${text}" text)
  if(text)
    message(FATAL_ERROR "Doxygen warnings:\n${text}")
  endif()
endif()
