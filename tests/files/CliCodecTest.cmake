# vexley-cli info and convert on the seed pictures: run with -DCLI=... -DFIXTURES=... -DWORK=...
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})

function(expect_info file expected)
  execute_process(COMMAND ${CLI} info ${file} OUTPUT_VARIABLE out RESULT_VARIABLE rc ERROR_QUIET)
  string(STRIP "${out}" out)
  if(NOT rc EQUAL 0 OR NOT out STREQUAL expected)
    message(FATAL_ERROR "info ${file}: '${out}' (exit ${rc}), expected '${expected}'")
  endif()
endfunction()

# convert(IN OUT [SET Key=Value...] [OPTIONS text])
function(convert in out)
  cmake_parse_arguments(arg "" "OPTIONS" "SET" ${ARGN})
  set(pre)
  foreach(setting IN LISTS arg_SET)
    list(APPEND pre --set ${setting})
  endforeach()
  set(post)
  if(arg_OPTIONS)
    set(post --options ${arg_OPTIONS})
  endif()
  execute_process(COMMAND ${CLI} ${pre} convert ${in} ${out} ${post} RESULT_VARIABLE rc ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "convert ${in} ${out}: exit ${rc} ${err}")
  endif()
endfunction()

# WIDTH HEIGHT BITS KIND, the kind as the picture classifies.
expect_info(${FIXTURES}/png/rgb.png "16 12 24 0")
expect_info(${FIXTURES}/png/grey.png "16 12 8 1")
expect_info(${FIXTURES}/png/p16.png "16 12 4 2")
expect_info(${FIXTURES}/png/mono.png "16 12 1 3")
expect_info(${FIXTURES}/tga/alpha.tga "16 12 32 0")
# An animation opens at its first frame (opaque red).
expect_info(${FIXTURES}/webp/anim.webp "16 12 24 0")

# Alpha stays where the format keeps it and is dropped where it does not.
convert(${FIXTURES}/png/alpha.png ${WORK}/a.webp)
expect_info(${WORK}/a.webp "16 12 32 0")
convert(${FIXTURES}/png/alpha.png ${WORK}/a.jpg)
expect_info(${WORK}/a.jpg "16 12 24 0")
convert(${FIXTURES}/png/alpha.png ${WORK}/a.gif)
expect_info(${WORK}/a.gif "16 12 8 2")
convert(${FIXTURES}/png/mono.png ${WORK}/m.bmp)
expect_info(${WORK}/m.bmp "16 12 1 3")

# Options: from --options, and from the configuration through --set.
convert(${FIXTURES}/png/rgb.png ${WORK}/q10.jpg OPTIONS /Q:10/S:0)
convert(${FIXTURES}/png/rgb.png ${WORK}/q95.jpg OPTIONS /Q:95/S:0)
convert(${FIXTURES}/png/rgb.png ${WORK}/set95.jpg SET JPEGQualityFactor=95 JPEGSubsample=0)
file(SIZE ${WORK}/q10.jpg low)
file(SIZE ${WORK}/q95.jpg high)
file(SIZE ${WORK}/set95.jpg viaset)
if(NOT low LESS high OR NOT viaset EQUAL high)
  message(FATAL_ERROR "JPEG sizes: /Q:10 ${low}, /Q:95 ${high}, --set 95 ${viaset}")
endif()

# jpeg-quality: how a JPEG was written, as /Q: and /S: values. Convert over the same
# file writes with the configuration's settings, not the file's.
function(expect_jpeg_quality file expected)
  execute_process(COMMAND ${CLI} jpeg-quality ${file} OUTPUT_VARIABLE out RESULT_VARIABLE rc ERROR_QUIET)
  string(STRIP "${out}" out)
  if(NOT rc EQUAL 0 OR NOT out STREQUAL expected)
    message(FATAL_ERROR "jpeg-quality ${file}: '${out}' (exit ${rc}), expected '${expected}'")
  endif()
endfunction()
expect_jpeg_quality(${WORK}/q10.jpg "10 0")
expect_jpeg_quality(${WORK}/set95.jpg "95 0")
convert(${WORK}/set95.jpg ${WORK}/set95.jpg)
expect_jpeg_quality(${WORK}/set95.jpg "75 2")
execute_process(COMMAND ${CLI} jpeg-quality ${FIXTURES}/png/rgb.png RESULT_VARIABLE rc ERROR_QUIET OUTPUT_QUIET)
if(NOT rc EQUAL 2)
  message(FATAL_ERROR "jpeg-quality of a PNG: exit ${rc}")
endif()

# Failures: the program's message and a non-zero exit.
execute_process(COMMAND ${CLI} info ${WORK}/missing.png RESULT_VARIABLE rc ERROR_VARIABLE err OUTPUT_QUIET)
if(rc EQUAL 0 OR NOT err MATCHES "Error reading file")
  message(FATAL_ERROR "info of a missing file: exit ${rc} '${err}'")
endif()
execute_process(COMMAND ${CLI} convert ${FIXTURES}/png/rgb.png ${WORK}/nofolder/out.png RESULT_VARIABLE rc ERROR_VARIABLE err)
if(rc EQUAL 0 OR NOT err MATCHES "Error writing file")
  message(FATAL_ERROR "convert into a missing folder: exit ${rc} '${err}'")
endif()

# A GIF's transparent colour stays alpha where the output keeps it; elsewhere the
# picture keeps its palette, the paper colour in the transparent entry.
convert(${FIXTURES}/gif/transparent.gif ${WORK}/t.png)
expect_info(${WORK}/t.png "16 12 32 0")
convert(${FIXTURES}/gif/transparent.gif ${WORK}/t.gif)
expect_info(${WORK}/t.gif "16 12 4 2")
# Into a format without alpha, transparent parts show the paper colour.
convert(${FIXTURES}/png/alpha.png ${WORK}/white.pcx)
convert(${FIXTURES}/png/alpha.png ${WORK}/black.pcx SET DefaultPaperColour=0)
file(SHA256 ${WORK}/white.pcx white)
file(SHA256 ${WORK}/black.pcx black)
if(white STREQUAL black)
  message(FATAL_ERROR "alpha.png into PCX ignores the paper colour")
endif()

# A name of 255 bytes, the most the system allows, is written.
string(REPEAT "n" 251 long)
convert(${FIXTURES}/png/rgb.png ${WORK}/${long}.png)
expect_info(${WORK}/${long}.png "16 12 24 0")

# A file the user made read-only is not replaced; the message says why.
convert(${FIXTURES}/png/rgb.png ${WORK}/locked.png)
execute_process(COMMAND chmod 444 ${WORK}/locked.png)
file(SHA256 ${WORK}/locked.png before)
execute_process(COMMAND ${CLI} convert ${FIXTURES}/png/grey.png ${WORK}/locked.png RESULT_VARIABLE rc ERROR_VARIABLE err)
file(SHA256 ${WORK}/locked.png after)
if(NOT rc EQUAL 1 OR NOT err MATCHES "Error writing file: Permission denied" OR NOT before STREQUAL after)
  message(FATAL_ERROR "convert over a read-only file: exit ${rc} '${err}'")
endif()
execute_process(COMMAND chmod 644 ${WORK}/locked.png)

# A named pipe is refused at once instead of waiting for a writer.
execute_process(COMMAND mkfifo ${WORK}/pipe.png)
execute_process(COMMAND ${CLI} info ${WORK}/pipe.png TIMEOUT 20 RESULT_VARIABLE rc ERROR_VARIABLE err OUTPUT_QUIET)
if(NOT rc EQUAL 1 OR NOT err MATCHES "Error reading file")
  message(FATAL_ERROR "info of a named pipe: exit ${rc} '${err}'")
endif()
