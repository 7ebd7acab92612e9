# Build helpers shared by every subsystem.
#
#   ruvelo_library(<name> [WIN32_ONLY] SOURCES ... [LIBS ...])
#       A static library. Platform-free ones build in both builds; WIN32_ONLY ones
#       only in the Windows build. Include paths are rooted at the source tree,
#       so headers are included as "foundation/string.h".
#   ruvelo_test(<name> LABELS <label...> [WIN32_ONLY] SOURCES ... [LIBS ...])
#       A GoogleTest program registered with ctest as one test. In the Windows
#       build ctest runs it through tools/winerun (Wine), in the host build natively.
#   ruvelo_fuzzer(<name> SOURCES ... [LIBS ...])
#       A libFuzzer target; only when the host build is configured with clang and
#       RUVELO_FUZZ=ON (see tools/fuzz.sh).

if(WIN32)
  set(RUVELO_WINDOWS ON)
  add_compile_definitions(WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0601 RUVELO_WINDOWS=1)
  add_compile_options(-Wall -Wextra -Wno-unused-parameter -O2 -g0)
  # Static C++ runtime and pthreads: ruvelo64.exe and the tests need no DLL beside them.
  add_link_options(-static -static-libgcc -static-libstdc++)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_SOURCE_DIR}/tools/winerun)
else()
  set(RUVELO_WINDOWS OFF)
  option(RUVELO_SANITIZE "ASan/UBSan on the host build" ON)
  option(RUVELO_FUZZ "libFuzzer targets (clang only)" OFF)
  if(RUVELO_SANITIZE OR RUVELO_FUZZ)
    add_compile_options(-Wall -Wextra -Wno-unused-parameter -g -O1)
  else()
    add_compile_options(-Wall -Wextra -Wno-unused-parameter -O2)
  endif()
  if(RUVELO_FUZZ)
    add_compile_options(-fsanitize=address,undefined,fuzzer-no-link -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
    add_link_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined)
  elseif(RUVELO_SANITIZE)
    add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
    add_link_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined)
  endif()
endif()

# Adds every subfolder that has a CMakeLists.txt (tests/, bench/, fuzz/: one folder
# per subsystem, each owning its file).
function(ruvelo_add_subfolders)
  file(GLOB children RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/*)
  foreach(child ${children})
    if(IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/${child} AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${child}/CMakeLists.txt)
      add_subdirectory(${child})
    endif()
  endforeach()
endfunction()

#   ruvelo_pictures(<target>)
#       Builds the program's own pictures and texts (app/res/ruvelo.rc) into a Windows
#       program: ruvelo64.exe and the test programs that look at them.
function(ruvelo_pictures target)
  if(NOT RUVELO_WINDOWS)
    return()
  endif()
  find_program(RUVELO_WINDRES NAMES x86_64-w64-mingw32-windres windres REQUIRED)
  set(res ${CMAKE_SOURCE_DIR}/app/res)
  set(out ${CMAKE_CURRENT_BINARY_DIR}/${target}_pictures.o)
  file(GLOB pictures ${res}/*.bmp ${res}/*.ico ${res}/*.txt)
  add_custom_command(OUTPUT ${out}
    COMMAND ${RUVELO_WINDRES} -I ${CMAKE_SOURCE_DIR} -I ${res} -O coff -i ${res}/ruvelo.rc -o ${out}
    DEPENDS ${res}/ruvelo.rc ${CMAKE_SOURCE_DIR}/vuz/gdi/picture_ids.h ${pictures})
  target_sources(${target} PRIVATE ${out})
endfunction()

function(ruvelo_library name)
  cmake_parse_arguments(A "WIN32_ONLY" "" "SOURCES;LIBS" ${ARGN})
  if((A_WIN32_ONLY AND NOT RUVELO_WINDOWS) OR NOT A_SOURCES)
    return()
  endif()
  add_library(${name} STATIC ${A_SOURCES})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  target_compile_definitions(${name} PRIVATE RUVELO_BUILDING=1)
  if(A_LIBS)
    target_link_libraries(${name} PUBLIC ${A_LIBS})
  endif()
  set_property(GLOBAL APPEND PROPERTY RUVELO_LIBRARIES ${name})
endfunction()

function(ruvelo_test name)
  cmake_parse_arguments(A "WIN32_ONLY" "TIMEOUT" "SOURCES;LIBS;LABELS;RESOURCE_LOCK" ${ARGN})
  if(A_WIN32_ONLY AND NOT RUVELO_WINDOWS)
    return()
  endif()
  add_executable(${name} ${A_SOURCES})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE ${A_LIBS} gmock gtest)
  if(RUVELO_WINDOWS)
    # Console subsystem: the test's output goes to ctest.
    target_link_options(${name} PRIVATE -mconsole)
  endif()
  add_test(NAME ${name} COMMAND ${name})
  if(NOT A_TIMEOUT)
    set(A_TIMEOUT 120)
  endif()
  set_tests_properties(${name} PROPERTIES LABELS "${A_LABELS}" TIMEOUT ${A_TIMEOUT})
  if(A_RESOURCE_LOCK)
    set_tests_properties(${name} PROPERTIES RESOURCE_LOCK "${A_RESOURCE_LOCK}")
  endif()
endfunction()

#   ruvelo_bench(<name> [WIN32_ONLY] SOURCES ... [LIBS ...])
#       A benchmark program: built, never run by ctest. tools/bench.sh builds them
#       without sanitizers and runs them.
function(ruvelo_bench name)
  cmake_parse_arguments(A "WIN32_ONLY" "" "SOURCES;LIBS" ${ARGN})
  if(A_WIN32_ONLY AND NOT RUVELO_WINDOWS)
    return()
  endif()
  add_executable(${name} ${A_SOURCES})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE ${A_LIBS})
  if(RUVELO_WINDOWS)
    target_link_options(${name} PRIVATE -mconsole)
  endif()
endfunction()

#   ruvelo_tests_per_file(<prefix> LABELS <label...> LIBS ... [OUT <var>])
#       One test program per *_test.cpp of the current folder, named <prefix>_<name>;
#       *_win_test.cpp files check against the system itself and build only for
#       Windows. OUT receives the names of the programs made.
function(ruvelo_tests_per_file prefix)
  cmake_parse_arguments(A "" "OUT" "LABELS;LIBS" ${ARGN})
  file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
  if(NOT RUVELO_WINDOWS)
    list(FILTER tests EXCLUDE REGEX "_win_test\\.cpp$")
  endif()
  set(made)
  foreach(t ${tests})
    get_filename_component(n ${t} NAME_WE)
    string(REGEX REPLACE "_test$" "" n ${n})
    ruvelo_test(${prefix}_${n} LABELS ${A_LABELS} SOURCES ${t} LIBS ${A_LIBS})
    list(APPEND made ${prefix}_${n})
  endforeach()
  if(A_OUT)
    set(${A_OUT} ${made} PARENT_SCOPE)
  endif()
endfunction()

function(ruvelo_fuzzer name)
  cmake_parse_arguments(A "" "" "SOURCES;LIBS" ${ARGN})
  if(RUVELO_WINDOWS OR NOT RUVELO_FUZZ)
    return()
  endif()
  add_executable(${name} ${A_SOURCES})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE ${A_LIBS})
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
endfunction()
