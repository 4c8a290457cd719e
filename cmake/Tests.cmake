# Registers a GoogleTest suite. Under an emulator the whole suite runs once,
# rather than once per test.
function(storeconfig_add_gtest target)
  if(CMAKE_CROSSCOMPILING)
    add_test(NAME ${target} COMMAND ${target})
    set_tests_properties(${target} PROPERTIES TIMEOUT 600)
  else()
    gtest_discover_tests(${target} DISCOVERY_TIMEOUT 60)
  endif()
endfunction()

# Registers a nested build tree as one test of this tree, labelled nested:
# `script` (in cmake/tests) configures, builds and tests the tree
# <build>/<tree> from this source folder, with the further arguments given.
# Each builds a tree and keeps the cores busy: one at a time, alone.
function(storeconfig_nested_tree name script tree timeout)
  add_test(NAME ${name}
           COMMAND ${PROJECT_SOURCE_DIR}/cmake/tests/${script} ${PROJECT_SOURCE_DIR}
                   ${PROJECT_BINARY_DIR}/${tree} ${ARGN})
  set_tests_properties(${name} PROPERTIES TIMEOUT ${timeout} RUN_SERIAL ON LABELS nested)
endfunction()
