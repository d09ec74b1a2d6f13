# Shared build settings and helpers.

set(VELTO_WARNINGS -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor
    -Wno-missing-field-initializers)

# velto_target_defaults(target): warnings and the repository root as include
# root, so that code includes "platform/paths.h", "platform/registry.h", ...
function(velto_target_defaults target)
  target_compile_options(${target} PRIVATE
    $<$<COMPILE_LANGUAGE:CXX>:${VELTO_WARNINGS}>
    $<$<COMPILE_LANGUAGE:C>:-Wall -Wextra>)
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
  # g_warning, g_debug and the rest are structured (journal fields); each
  # file names its area with G_LOG_DOMAIN (platform/log.h).
  target_compile_definitions(${target} PRIVATE G_LOG_USE_STRUCTURED=1)
endfunction()

# velto_program(name sources...): an executable placed in the program folder.
function(velto_program name)
  add_executable(${name} ${ARGN})
  velto_target_defaults(${name})
  set_target_properties(${name} PROPERTIES
    RUNTIME_OUTPUT_DIRECTORY ${VELTO_PROGRAM_DIR}
    BUILD_RPATH "$ORIGIN"
    INSTALL_RPATH "$ORIGIN")
endfunction()

# velto_add_test(name LABEL unit|display SOURCES ... LIBS ...)
# A GoogleTest executable registered with CTest under the given label.
# Display tests run under an Xvfb of their own (VELTO_OWN_DISPLAY).
set(VELTO_OWN_DISPLAY ${PROJECT_SOURCE_DIR}/tests/support/own_display)
function(velto_add_test name)
  cmake_parse_arguments(T "" "LABEL;TIMEOUT" "SOURCES;LIBS" ${ARGN})
  if(NOT T_LABEL)
    set(T_LABEL unit)
  endif()
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 120)
  endif()
  add_executable(${name} ${T_SOURCES})
  velto_target_defaults(${name})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE
    VELTO_PROGRAM_DIR="${VELTO_PROGRAM_DIR}"
    VELTO_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    VELTO_TEST_DATA_DIR="${PROJECT_SOURCE_DIR}/tests/data")
  # Each display test on an X display and session bus of its own, so that
  # they can run side by side (tests/support/own_display).
  if(T_LABEL STREQUAL "display")
    set_property(TARGET ${name} PROPERTY CROSSCOMPILING_EMULATOR ${VELTO_OWN_DISPLAY})
  endif()
  # Sanitized builds list their tests when CTest runs, under the sanitizer
  # settings of the test run, not while building.
  set(discovery POST_BUILD)
  if(VELTO_SANITIZE)
    set(discovery PRE_TEST)
  endif()
  gtest_discover_tests(${name}
    PROPERTIES LABELS ${T_LABEL} TIMEOUT ${T_TIMEOUT}
    DISCOVERY_TIMEOUT 60 DISCOVERY_MODE ${discovery})
  if(T_LABEL STREQUAL "unit")
    velto_unit_test_target(${name})
  endif()
endfunction()

# velto_unit_test_target(target): the unit tests run this program; it joins
# the unit_tests target.
function(velto_unit_test_target target)
  set_property(GLOBAL APPEND PROPERTY VELTO_UNIT_TEST_TARGETS ${target})
endfunction()

# velto_check_floors(): fails the configuration when a target of platform/,
# common/ or webhost/ links, directly or through others, a target of the
# product's folders: the kit knows no product by construction.
# tests/layout/floors_test.py checks the same of their sources.
function(_velto_targets_of dir out)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub ${subdirs})
    _velto_targets_of(${sub} more)
    list(APPEND targets ${more})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

function(velto_check_floors)
  set(product_targets "")
  foreach(dir product pageprogram launcher updater companion)
    _velto_targets_of(${PROJECT_SOURCE_DIR}/${dir} found)
    list(APPEND product_targets ${found})
  endforeach()
  foreach(dir platform common webhost)
    _velto_targets_of(${PROJECT_SOURCE_DIR}/${dir} kit_targets)
    foreach(kit ${kit_targets})
      set(seen "")
      set(todo ${kit})
      while(todo)
        list(POP_FRONT todo target)
        string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" target "${target}")
        if(target IN_LIST seen OR NOT TARGET ${target})
          continue()
        endif()
        list(APPEND seen ${target})
        if(target IN_LIST product_targets)
          message(FATAL_ERROR "${kit} (${dir}/) links the product's ${target}: "
                              "give the kit what it needs as configuration")
        endif()
        get_target_property(libs ${target} LINK_LIBRARIES)
        get_target_property(interface ${target} INTERFACE_LINK_LIBRARIES)
        foreach(lib ${libs} ${interface})
          if(lib)
            list(APPEND todo ${lib})
          endif()
        endforeach()
      endwhile()
    endforeach()
  endforeach()
endfunction()
