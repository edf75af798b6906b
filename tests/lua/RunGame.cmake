# Packs one Lua test game and runs it headless.
#   GAME: the game's folder (*.lua, optional input.txt and frames.txt); the
#         games share games/check.lua, packed beside each game's own files
#   WORK: a scratch folder for the bundle; PACK, CORVID: the programs
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/bundle/res ${WORK}/data)
file(COPY ${GAME}/ DESTINATION ${WORK}/src)
get_filename_component(games ${GAME} DIRECTORY)
file(COPY ${games}/check.lua DESTINATION ${WORK}/src)
execute_process(COMMAND ${PACK} ${WORK}/src ${WORK}/bundle/res/game.zip RESULT_VARIABLE packed)
if(NOT packed EQUAL 0)
  message(FATAL_ERROR "CHECK FAILED: packing ${GAME}")
endif()
set(frames 30)
if(EXISTS ${GAME}/frames.txt)
  file(STRINGS ${GAME}/frames.txt frames LIMIT_COUNT 1)
endif()
set(input)
if(EXISTS ${GAME}/input.txt)
  set(input --input ${GAME}/input.txt)
endif()
execute_process(COMMAND ${CORVID} --headless --size 480x320 --frames ${frames} --fixed-dt 0.016
                        --res ${WORK}/bundle --data ${WORK}/data ${input}
                RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "CHECK FAILED: corvid exited with ${status}")
endif()
