# Renders a man page as plain text with Windows line ends, for the Windows release.
#   cmake -DGROFF=/usr/bin/groff -DPAGE=man/zem.1 -DOUTPUT=doc/zem.txt -P man_to_text.cmake
execute_process(
  COMMAND ${GROFF} -man -Tascii -P-c -P-b -P-o -P-u ${PAGE}
  OUTPUT_VARIABLE text
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "groff could not render ${PAGE}")
endif()
string(REPLACE "\n" "\r\n" text "${text}")
file(WRITE ${OUTPUT} "${text}")
