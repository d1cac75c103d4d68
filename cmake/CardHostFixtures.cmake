# The krv5-card fixtures of the Windows tests: a card host of the host build, started
# before the tests that need it and stopped after them, on a loopback port of its own.
#
# The tests' environment is fixed when ctest is configured, so the ports are too: a
# base derived from the build folder (build trees do not collide) plus each group's
# offset from the table below (groups do not collide).
set(KRV5_HOST_CARD_HOST "${CMAKE_SOURCE_DIR}/build/host/bin/krv5-card" CACHE FILEPATH
    "krv5-card of the host build, which the Windows tests talk to under Wine")
# Below the range the system hands out for outgoing connections (32768 and up on
# Linux), so that no client's own end can hold a fixture's port when it starts.
string(MD5 tree_hash "${CMAKE_BINARY_DIR}")
string(SUBSTRING "${tree_hash}" 0 4 tree_hash)
math(EXPR default_port "0x${tree_hash} % 10000 + 20000")
set(KRV5_WINE_CARD_PORT ${default_port} CACHE STRING
    "First of the loopback ports of the krv5-card fixtures of the Windows tests")

# Group, first offset. A group owns the ports up to the next group's offset.
set(KRV5_CARD_PORT_GROUPS
  api 0             # 7.1, 5.1
  asio 2            # 7.1, 5.1
  asio_cpl 4        # 7.1, 5.1
  platform_mixer 6  # 7.1, 5.1
  asiohost 10       # 7.1, 5.1
  mixer_model 20    # 7.1
  mixer_pages 30    # 7.1, 5.1
  mixer_program 40  # 7.1, 5.1, an unknown board id, and one where no card host listens
  alsa 50           # 7.1
  mixer_speaker 52  # 7.1, 5.1
  mixer_sitting 54  # 7.1, and one where no card host listens
)

# krv5_card_port(<var> <group> [<index>]): the group's port (its index-th one).
function(krv5_card_port var group)
  list(FIND KRV5_CARD_PORT_GROUPS ${group} at)
  if(at EQUAL -1)
    message(FATAL_ERROR "krv5_card_port: no port group '${group}' in cmake/CardHostFixtures.cmake")
  endif()
  math(EXPR at "${at} + 1")
  list(GET KRV5_CARD_PORT_GROUPS ${at} offset)
  set(index 0)
  if(ARGC GREATER 2)
    set(index ${ARGV2})
  endif()
  math(EXPR port "${KRV5_WINE_CARD_PORT} + ${offset} + ${index}")
  set(${var} ${port} PARENT_SCOPE)
endfunction()

# krv5_add_card_host_fixture(<fixture> PORT <port> LABELS <labels...> [ARGS <krv5-card options...>])
# Adds the tests <fixture>_start and <fixture>_stop, which run a krv5-card on
# 127.0.0.1:<port> for the tests whose FIXTURES_REQUIRED names <fixture>.
function(krv5_add_card_host_fixture fixture)
  cmake_parse_arguments(ARG "" "PORT" "LABELS;ARGS" ${ARGN})
  set(script ${CMAKE_SOURCE_DIR}/tools/krv5ctl/tests/card-host-fixture.sh)
  set(state ${CMAKE_CURRENT_BINARY_DIR}/${fixture})
  add_test(NAME ${fixture}_start
           COMMAND bash ${script} start ${state} ${KRV5_HOST_CARD_HOST} 127.0.0.1:${ARG_PORT} ${ARG_ARGS})
  add_test(NAME ${fixture}_stop COMMAND bash ${script} stop ${state})
  set_tests_properties(${fixture}_start PROPERTIES FIXTURES_SETUP ${fixture} LABELS "${ARG_LABELS}" TIMEOUT 30)
  set_tests_properties(${fixture}_stop PROPERTIES FIXTURES_CLEANUP ${fixture} LABELS "${ARG_LABELS}" TIMEOUT 30)
endfunction()
