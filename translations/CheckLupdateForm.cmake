# cmake -DLUPDATE=... -DSOURCES=list-file -DINCLUDE=dir -DOPTIONS="lupdate options" -DTS=file.ts -DWORK=dir
#       -P CheckLupdateForm.cmake
# Fails when lupdate, run as update_translations runs it, would change TS.
get_filename_component(name ${TS} NAME)
file(MAKE_DIRECTORY ${WORK})
set(copy ${WORK}/${name})
configure_file(${TS} ${copy} COPYONLY)
separate_arguments(options UNIX_COMMAND "${OPTIONS}")
execute_process(COMMAND ${LUPDATE} ${options} -I ${INCLUDE} @${SOURCES} -ts ${copy}
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "lupdate failed (${rc}): ${out}")
endif()
file(READ ${TS} before)
file(READ ${copy} after)
if(NOT before STREQUAL after)
  execute_process(COMMAND diff -u ${TS} ${copy} OUTPUT_VARIABLE diff)
  message(FATAL_ERROR "${name} is not what lupdate writes (cmake --build build --target update_translations, "
                      "then commit it):\n${diff}")
endif()
