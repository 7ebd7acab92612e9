# Tests that run against the router-side test peer.
#
#   include(${CMAKE_SOURCE_DIR}/tests/peer/peer.cmake)
#   ruvelo_peer_test(<name> LABELS <label...> [WIN32_ONLY] SOURCES ... [LIBS ...]
#                    [TIMEOUT s] [PEER_ARGS ...])
#
# Builds a GoogleTest program like ruvelo_test, but ctest starts the peer
# (tests/peer/peer.py --exec) and the peer starts the program, in the Windows
# build through tools/winerun. The program finds the peer through the
# environment: RUVELO_PEER (router host:port) and RUVELO_PEER_CONTROL (control
# host:port); link ruvelo_peer_control and use PeerControl (peer_control.h).
# PEER_ARGS go to the peer, e.g. --form mschap or --profile '{"user":"x"}'.
# One peer serves the whole program: send {"cmd":"reset"} between test cases.

function(ruvelo_peer_test name)
  cmake_parse_arguments(A "WIN32_ONLY" "TIMEOUT" "SOURCES;LIBS;LABELS;PEER_ARGS" ${ARGN})
  if(A_WIN32_ONLY AND NOT RUVELO_WINDOWS)
    return()
  endif()
  add_executable(${name} ${A_SOURCES})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE ${A_LIBS} ruvelo_peer_control gmock gtest)
  set(runner)
  if(RUVELO_WINDOWS)
    target_link_options(${name} PRIVATE -mconsole)
    set(runner ${CMAKE_SOURCE_DIR}/tools/winerun)
  endif()
  add_test(NAME ${name}
           COMMAND /usr/bin/python3 ${CMAKE_SOURCE_DIR}/tests/peer/peer.py --quiet ${A_PEER_ARGS}
                   --exec -- ${runner} $<TARGET_FILE:${name}>)
  if(NOT A_TIMEOUT)
    set(A_TIMEOUT 120)
  endif()
  set_tests_properties(${name} PROPERTIES LABELS "${A_LABELS}" TIMEOUT ${A_TIMEOUT}
                       ENVIRONMENT PYTHONDONTWRITEBYTECODE=1)
endfunction()
