# Signs FILE in place: cmake -DOSSLSIGNCODE=... -DPKCS12=... -DPASSWORD_FILE=...
#   -DDESCRIPTION=... [-DTIMESTAMP_URL=...] -DFILE=... -P sign-file.cmake
#
# Runs right after the link. When signing fails the unsigned FILE goes too:
# the build fails, and the next one links and signs again instead of taking
# an unsigned setup.exe for up to date.
set(signed "${FILE}.signed")
file(REMOVE "${signed}")  # osslsigncode will not overwrite

set(timestamp "")
if(NOT TIMESTAMP_URL STREQUAL "")
    set(timestamp -ts "${TIMESTAMP_URL}")
endif()
execute_process(
    COMMAND ${OSSLSIGNCODE} sign -pkcs12 ${PKCS12} -readpass ${PASSWORD_FILE} -h sha256
            -n "${DESCRIPTION}" ${timestamp} -in ${FILE} -out ${signed}
    RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT status EQUAL 0 OR NOT EXISTS "${signed}")
    file(REMOVE "${FILE}" "${signed}")
    message(FATAL_ERROR "signing ${FILE} failed (osslsigncode: ${status}); "
                        "setup.exe was removed.\n${output}")
endif()

# osslsigncode writes its output without run bits.
file(CHMOD "${signed}" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE
     GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
file(RENAME "${signed}" "${FILE}")
file(SIZE "${FILE}" size)
message(STATUS "signed ${FILE} (${size} bytes)")
