# Packs one Lua test game and runs it headless.
#   GAME: the game's folder (*.lua, optional input.txt, frames.txt, uses.txt
#         and pictures.py); the games share games/check.lua, packed beside
#         each game's own files
#   WORK: a scratch folder for the bundle; PACK, CORVID: the programs
#
# uses.txt names folders of the repository, one a line (res/src): their Lua
# files are packed with the game's (the game's own files win) and each
# folder is copied into the bundle at the same place, so that a game can
# drive the demo's modules with the demo's pictures.
#
# pictures.py runs after the game under Debian's python3 (numpy loads only
# there) with the folder of the frames the game captured (check.captureAt,
# NAME.png) and a scratch folder; it makes the expected pictures on its own
# and prints "CHECK FAILED" for each that differs.
# A game with pictures.py needs numpy under /usr/bin/python3 (Debian's
# python3-numpy): without it the game is skipped, saying why.
if(EXISTS ${GAME}/pictures.py)
  execute_process(COMMAND /usr/bin/python3 -c "import numpy" RESULT_VARIABLE numpy_found OUTPUT_QUIET ERROR_QUIET)
  if(NOT numpy_found EQUAL 0)
    message("SKIPPED: ${GAME} compares its frames with numpy, which /usr/bin/python3 cannot load (python3-numpy)")
    return()
  endif()
endif()
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/bundle/res ${WORK}/data ${WORK}/src)
get_filename_component(games ${GAME} DIRECTORY)
set(tests ${CMAKE_CURRENT_LIST_DIR})
get_filename_component(root ${tests}/../.. ABSOLUTE)
if(EXISTS ${GAME}/uses.txt)
  file(STRINGS ${GAME}/uses.txt uses REGEX "^[^#]")
  foreach(used ${uses})
    string(STRIP "${used}" used)
    if(NOT IS_DIRECTORY ${root}/${used})
      message(FATAL_ERROR "CHECK FAILED: ${GAME}/uses.txt names ${used}, not a folder of the repository")
    endif()
    # Only names the game has not: file(COPY) skips a file whose copy has
    # the same time stamp, which two files of one checkout may well have.
    file(GLOB lua_files ${root}/${used}/*.lua)
    foreach(lua_file ${lua_files})
      get_filename_component(lua_name ${lua_file} NAME)
      if(NOT EXISTS ${GAME}/${lua_name})
        file(COPY ${lua_file} DESTINATION ${WORK}/src)
      endif()
    endforeach()
    get_filename_component(parent ${WORK}/bundle/${used} DIRECTORY)
    file(COPY ${root}/${used} DESTINATION ${parent})
  endforeach()
endif()
file(COPY ${GAME}/ DESTINATION ${WORK}/src)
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

if(EXISTS ${GAME}/pictures.py)
  file(MAKE_DIRECTORY ${WORK}/captured ${WORK}/expected)
  file(GLOB_RECURSE shots ${WORK}/data/*.png)
  if(shots)
    file(COPY ${shots} DESTINATION ${WORK}/captured)
  endif()
  execute_process(COMMAND ${CMAKE_COMMAND} -E env PYTHONPATH=${tests}
                          /usr/bin/python3 ${GAME}/pictures.py ${WORK}/captured ${WORK}/expected
                  RESULT_VARIABLE compared)
  if(NOT compared EQUAL 0)
    message(FATAL_ERROR "CHECK FAILED: the pictures of ${GAME} (status ${compared})")
  endif()
endif()
