# The sample dictionary beside the program in a build tree.
#
# Once the program has run from the build tree, the copy there is the user's dictionary: words
# added through the windows live in it. So the build puts the sample there only when there is
# none, and never again: a newer sample after a pull, a touched source or `--target clean`
# leaves the user's words alone. Deleting the copy brings the sample back at the next build.

set(LEXOMIR_COPY_IF_MISSING_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/CopyIfMissing.cmake)

# Adds TARGET, built by default, which copies SOURCE to DESTINATION when DESTINATION does not
# exist. The copy is no output of the build on purpose: an output would be rebuilt whenever
# SOURCE is newer, and removed by clean.
function(lexomir_seed_file target source destination)
  add_custom_target(${target} ALL
    COMMAND ${CMAKE_COMMAND} -DSOURCE=${source} -DDESTINATION=${destination}
            -P ${LEXOMIR_COPY_IF_MISSING_SCRIPT}
    COMMENT "Sample dictionary beside the program (kept when there is one)"
    VERBATIM)
endfunction()
