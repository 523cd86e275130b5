# Authenticode signing of setup.exe with osslsigncode, when the win32 build
# is configured with both
#   -DSETUP_SIGN_PKCS12=<certificate, its chain and key as a .p12/.pfx file>
#   -DSETUP_SIGN_PASSWORD_FILE=<file that holds the PKCS#12 password>
# and, for an RFC 3161 time stamp, -DSETUP_SIGN_TIMESTAMP_URL=<url>.
# Without them nothing here changes the build.
#
# The password stays in its file: osslsigncode reads it with -readpass, so no
# command line, build file or cache entry holds it, and the build prints none.

set(SETUP_SIGN_PKCS12 "" CACHE FILEPATH "PKCS#12 file to sign setup.exe with (empty: no signing)")
set(SETUP_SIGN_PASSWORD_FILE "" CACHE FILEPATH "File holding the password of SETUP_SIGN_PKCS12")
set(SETUP_SIGN_TIMESTAMP_URL "" CACHE STRING "RFC 3161 time-stamp server for the signature (empty: none)")

# Stops the configuration when the settings are incomplete or name no file;
# sets SETUP_SIGNING in the caller's scope to whether setup.exe is signed.
function(setup_sign_check_settings)
    set(SETUP_SIGNING OFF PARENT_SCOPE)
    if(SETUP_SIGN_PKCS12 STREQUAL "" AND SETUP_SIGN_PASSWORD_FILE STREQUAL "")
        if(NOT SETUP_SIGN_TIMESTAMP_URL STREQUAL "")
            message(FATAL_ERROR "SETUP_SIGN_TIMESTAMP_URL is set, but signing needs "
                                "SETUP_SIGN_PKCS12 and SETUP_SIGN_PASSWORD_FILE too.")
        endif()
        return()
    endif()
    if(SETUP_SIGN_PKCS12 STREQUAL "" OR SETUP_SIGN_PASSWORD_FILE STREQUAL "")
        if(SETUP_SIGN_PKCS12 STREQUAL "")
            set(given SETUP_SIGN_PASSWORD_FILE)
            set(missing SETUP_SIGN_PKCS12)
        else()
            set(given SETUP_SIGN_PKCS12)
            set(missing SETUP_SIGN_PASSWORD_FILE)
        endif()
        message(FATAL_ERROR "Signing setup.exe needs both SETUP_SIGN_PKCS12 and "
                            "SETUP_SIGN_PASSWORD_FILE: ${given} is set, ${missing} is not. "
                            "Give both to sign, or neither for an unsigned build.")
    endif()
    foreach(setting IN ITEMS SETUP_SIGN_PKCS12 SETUP_SIGN_PASSWORD_FILE)
        if(NOT IS_ABSOLUTE "${${setting}}" OR NOT EXISTS "${${setting}}"
           OR IS_DIRECTORY "${${setting}}")
            message(FATAL_ERROR "${setting}: no such file: ${${setting}}")
        endif()
    endforeach()

    find_program(SETUP_OSSLSIGNCODE osslsigncode)
    if(NOT SETUP_OSSLSIGNCODE)
        message(FATAL_ERROR "Signing setup.exe needs osslsigncode (Debian package osslsigncode; "
                            "scripts/install-deps installs it).")
    endif()
    set(SETUP_SIGNING ON PARENT_SCOPE)
endfunction()

# Signs the target's file in place right after it is linked.
function(setup_sign_after_link target)
    setup_sign_check_settings()
    if(NOT SETUP_SIGNING)
        return()
    endif()

    # The signature's description is the one the version resource shows.
    set(header ${CMAKE_SOURCE_DIR}/src/launcher/version.h)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${header})
    file(STRINGS ${header} line REGEX "^#define LAUNCHER_DESCRIPTION \"")
    if(NOT line MATCHES "^#define LAUNCHER_DESCRIPTION \"([^\"]+)\"")
        message(FATAL_ERROR "no LAUNCHER_DESCRIPTION string in ${header}")
    endif()
    set(description "${CMAKE_MATCH_1}")

    # A new certificate or password file links and signs again, as does any
    # change of the settings (it changes the link step itself).
    set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS
                 ${SETUP_SIGN_PKCS12} ${SETUP_SIGN_PASSWORD_FILE})

    add_custom_command(TARGET ${target} POST_BUILD
        COMMAND ${CMAKE_COMMAND}
                -DOSSLSIGNCODE=${SETUP_OSSLSIGNCODE}
                -DPKCS12=${SETUP_SIGN_PKCS12}
                -DPASSWORD_FILE=${SETUP_SIGN_PASSWORD_FILE}
                -DTIMESTAMP_URL=${SETUP_SIGN_TIMESTAMP_URL}
                -DDESCRIPTION=${description}
                -DFILE=$<TARGET_FILE:${target}>
                -P ${CMAKE_SOURCE_DIR}/cmake/sign-file.cmake
        VERBATIM)
    if(SETUP_SIGN_TIMESTAMP_URL STREQUAL "")
        message(STATUS "setup.exe will be signed with ${SETUP_SIGN_PKCS12}, without a time stamp")
    else()
        message(STATUS "setup.exe will be signed with ${SETUP_SIGN_PKCS12}, "
                       "time-stamped by ${SETUP_SIGN_TIMESTAMP_URL}")
    endif()
endfunction()
