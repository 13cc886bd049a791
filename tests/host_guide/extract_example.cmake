# Writes the worked example of the host guide, its C++ blocks in order, as one
# source file.
#   cmake -DGUIDE=docs/host-guide.md -DOUTPUT=example.cpp -P extract_example.cmake
include(${CMAKE_CURRENT_LIST_DIR}/guide_blocks.cmake)
guide_blocks(${GUIDE} "## A worked example" cpp example)
file(WRITE ${OUTPUT} "${example}")
