# The packer must fail, and write no blob, for each bad manifest.
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
file(WRITE ${WORK}/a.bmp "BM")
set(cases
  "bitmap A a.bmp\nbitmap a a.bmp\n"     # the same name twice, in two cases
  "bitmap A missing.bmp\n"               # a file that does not exist
  "sprite A a.bmp\n"                     # an unknown kind
  "bitmap A\n")                          # no path
set(i 0)
foreach(manifest ${cases})
  math(EXPR i "${i} + 1")
  file(WRITE ${WORK}/m${i}.txt "${manifest}")
  execute_process(COMMAND ${PACKER} ${WORK}/m${i}.txt ${WORK}/out${i}.blob
                  RESULT_VARIABLE result ERROR_VARIABLE message)
  if(result EQUAL 0 OR EXISTS ${WORK}/out${i}.blob)
    message(FATAL_ERROR "bad manifest ${i} was packed")
  endif()
  if(NOT message MATCHES "csg_pack: ")
    message(FATAL_ERROR "bad manifest ${i} gave no clear error: ${message}")
  endif()
endforeach()
file(WRITE ${WORK}/good.txt "bitmap A a.bmp\nwave A a.bmp\n")
execute_process(COMMAND ${PACKER} ${WORK}/good.txt ${WORK}/good.blob RESULT_VARIABLE result)
if(NOT result EQUAL 0 OR NOT EXISTS ${WORK}/good.blob)
  message(FATAL_ERROR "a good manifest was refused")
endif()
file(REMOVE_RECURSE ${WORK})
