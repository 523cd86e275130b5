# The setup target: setup.exe, a PE32 GUI program that imports only
# KERNEL32, USER32 and ADVAPI32. No exceptions, no RTTI, no C runtime, no C++
# runtime pieces. Built with clang (cmake/clang-i686.cmake) or g++ alike.
add_executable(setup WIN32
    src/launcher/main.cpp
    src/launcher/setup.rc
    src/platform/win32.cpp
    src/platform/memory_functions.cpp
    ${LAUNCHER_LOGIC_SOURCES})
target_include_directories(setup PRIVATE src)
target_compile_options(setup PRIVATE
    -Wall -Wextra -Werror=return-type
    -fno-exceptions -fno-rtti -fno-asynchronous-unwind-tables
    -ffunction-sections
    # g++ turns a loop like TextLength's into a call to strlen, which
    # setup.exe does not have.
    $<$<CXX_COMPILER_ID:GNU>:-fno-tree-loop-distribute-patterns>
    # clang's smallest code; the project's own functions take the callee-pops
    # convention (shorter calls), while every Win32 and C library declaration
    # names its own convention.
    $<$<AND:$<CXX_COMPILER_ID:Clang>,$<CONFIG:MinSizeRel>>:-Oz>
    $<$<CXX_COMPILER_ID:Clang>:-mrtd>)
# Its loops must stay loops, not calls to the functions they define.
set_source_files_properties(src/platform/memory_functions.cpp PROPERTIES
    COMPILE_OPTIONS -ffreestanding)
# Its own entry point instead of the C runtime's start-up (main.cpp), and no
# C runtime at all: a call to one of its functions fails the link instead of
# importing msvcrt. libgcc gives the stack probe of frames larger than a
# page. The map says what each object adds to setup.exe (bench/run prints it).
target_link_options(setup PRIVATE -static -s -nostdlib -Wl,--gc-sections
                    -Wl,-e,_WinMainCRTStartup@0 -Wl,-Map=${SETUP_OUTPUT_DIR}/setup.map)
if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    # Whole-program optimisation and LLVM's linker, which folds identical
    # functions and puts the import tables in .rdata (no section of their own).
    # The import libraries come from cmake/imports: mingw-w64's carry a jump
    # stub for every function, which the linker keeps although every call goes
    # through the import table.
    # No inlining beyond what makes the code smaller.
    target_compile_options(setup PRIVATE -flto -mllvm -inline-threshold=0)
    target_link_options(setup PRIVATE -fuse-ld=lld -flto -Wl,--icf=all
                        -Wl,-mllvm,-inline-threshold=0)
    find_program(LLVM_DLLTOOL NAMES llvm-dlltool llvm-dlltool-14 REQUIRED)
    set(setup_import_libraries "")
    foreach(dll kernel32 user32 advapi32)
        set(library ${CMAKE_CURRENT_BINARY_DIR}/imports/lib${dll}.a)
        add_custom_command(OUTPUT ${library}
            COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/imports
            COMMAND ${LLVM_DLLTOOL} -m i386 -k -d ${CMAKE_SOURCE_DIR}/cmake/imports/${dll}.def -l ${library}
            DEPENDS ${CMAKE_SOURCE_DIR}/cmake/imports/${dll}.def
            VERBATIM)
        list(APPEND setup_import_libraries ${library})
    endforeach()
    add_custom_target(setup_imports DEPENDS ${setup_import_libraries})
    add_dependencies(setup setup_imports)
    target_link_libraries(setup PRIVATE ${setup_import_libraries} gcc)
else()
    target_link_libraries(setup PRIVATE kernel32 user32 advapi32 gcc)
endif()
# windres pulls the manifest in by name; CMake's scan does not see it.
set_source_files_properties(src/launcher/setup.rc PROPERTIES
    OBJECT_DEPENDS ${CMAKE_SOURCE_DIR}/src/launcher/setup.exe.manifest)
set_target_properties(setup PROPERTIES
    OUTPUT_NAME setup
    RUNTIME_OUTPUT_DIRECTORY ${SETUP_OUTPUT_DIR})
# The PE headers move up into the DOS header's room, so that they fit the
# first 512 bytes (cmake/pack-headers.py); before any signature.
find_program(SETUP_PYTHON NAMES python3 REQUIRED)
add_custom_command(TARGET setup POST_BUILD
    COMMAND ${SETUP_PYTHON} ${CMAKE_SOURCE_DIR}/cmake/pack-headers.py $<TARGET_FILE:setup>
    VERBATIM)
# With SETUP_SIGN_PKCS12 and SETUP_SIGN_PASSWORD_FILE set, the file that the
# checks and tests take is the signed one.
setup_sign_after_link(setup)
