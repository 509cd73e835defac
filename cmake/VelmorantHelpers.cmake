# Small helpers shared by every package.

# Compile options common to every target of the project.
function(velmorant_target_defaults target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic)
  if(VELMORANT_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
  target_compile_definitions(${target} PRIVATE QT_NO_KEYWORDS QT_NO_CAST_FROM_BYTEARRAY)
  # In a unity build every .cpp is an included file to GCC, so it takes the
  # coroutine frame of a member function for a class defined in a header and
  # warns when a value kept across a co_await has a file-local or lambda type
  # (-Wsubobject-linkage). Such a frame never leaves its file: the warning is
  # off for unity builds only.
  target_compile_options(${target} PRIVATE
    $<$<AND:$<CXX_COMPILER_ID:GNU>,$<BOOL:$<TARGET_PROPERTY:UNITY_BUILD>>>:-Wno-subobject-linkage>)
endfunction()

# With VELMORANT_SANITIZE the system's own code (package libraries and the
# program) is instrumented with AddressSanitizer and UndefinedBehaviorSanitizer;
# test and benchmark drivers are only linked with the sanitizer runtimes, which
# keeps the test build quick without leaving any product code unchecked.
if(VELMORANT_SANITIZE)
  add_link_options(-fsanitize=address,undefined)
endif()

# The test and benchmark drivers take VELMORANT_DRIVER_FLAGS after the build
# type's flags; the libraries they test stay as the build type makes them.
function(velmorant_driver_flags target)
  if(VELMORANT_DRIVER_FLAGS)
    separate_arguments(flags UNIX_COMMAND "${VELMORANT_DRIVER_FLAGS}")
    target_compile_options(${target} PRIVATE ${flags})
  endif()
endfunction()

function(velmorant_instrument target)
  if(VELMORANT_SANITIZE)
    target_compile_options(${target} PRIVATE
      -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  endif()
endfunction()

# velmorant_add_package(<name> [WIDGET_TESTS] DEPS <targets...>)
# Builds every .cpp under packages/<name> (outside its tests/ folder) into the
# static library velmorant_<name>; includes are rooted at packages/. Its
# tests/ folder becomes the test program velmorant_<name>_tests once the test
# kit exists (velmorant_add_package_tests); WIDGET_TESTS gives that program a
# QApplication instead of a QCoreApplication.
function(velmorant_add_package name)
  cmake_parse_arguments(ARG "WIDGET_TESTS" "" "DEPS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS
       "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp" "${CMAKE_CURRENT_SOURCE_DIR}/*.h")
  list(FILTER sources EXCLUDE REGEX "/tests/")
  list(FILTER sources INCLUDE REGEX "\\.cpp$|\\.h$")
  set(cpp_sources ${sources})
  list(FILTER cpp_sources INCLUDE REGEX "\\.cpp$")
  if(NOT cpp_sources)
    message(STATUS "package ${name} has no sources yet; skipped")
    return()
  endif()
  set(deps "")
  foreach(dep ${ARG_DEPS})
    if(TARGET ${dep} OR dep MATCHES "::")
      list(APPEND deps ${dep})
    endif()
  endforeach()
  add_library(velmorant_${name} STATIC ${sources})
  target_include_directories(velmorant_${name} PUBLIC "${PROJECT_SOURCE_DIR}/packages")
  target_link_libraries(velmorant_${name} PUBLIC ${deps})
  velmorant_target_defaults(velmorant_${name})
  velmorant_instrument(velmorant_${name})
  if(VELMORANT_BUILD_TESTS AND EXISTS "${CMAKE_CURRENT_SOURCE_DIR}/tests")
    set_property(GLOBAL APPEND PROPERTY VELMORANT_PACKAGE_TESTS "${name}|${CMAKE_CURRENT_SOURCE_DIR}|${ARG_WIDGET_TESTS}")
  endif()
endfunction()

# velmorant_add_test_program(<target> <sources...> [WIDGETS] [LIBS <targets...>])
# One GoogleTest program, run headless through CTest with UTC as local zone.
function(velmorant_add_test_program target)
  cmake_parse_arguments(ARG "WIDGETS" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${target} ${ARG_SOURCES})
  if(ARG_WIDGETS)
    set(main velmorant_test_main_widgets)
  else()
    set(main velmorant_test_main)
  endif()
  target_link_libraries(${target} PRIVATE ${ARG_LIBS} velmorant_test_support ${main})
  velmorant_target_defaults(${target})
  velmorant_driver_flags(${target})
  # A position-dependent program needs no relocation of its (large,
  # instrumented) image when it starts.
  if(CMAKE_SYSTEM_NAME STREQUAL "Linux" AND CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
    target_link_options(${target} PRIVATE -no-pie)
  endif()
  if(VELMORANT_TEST_EACH_CASE)
    gtest_discover_tests(${target}
      DISCOVERY_MODE PRE_TEST
      # Listing a large instrumented program's tests may take a while on a
      # busy machine.
      DISCOVERY_TIMEOUT 120
      PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen;TZ=UTC")
  else()
    # Starting a sanitized program costs far more than most of its tests, so
    # CTest runs each program as a few processes, each taking every n-th test
    # (GoogleTest's sharding): about one process per four test files, so the
    # shards stay short and keep every core busy as the program grows.
    list(LENGTH ARG_SOURCES source_count)
    math(EXPR shards "(${source_count} + 3) / 4")
    if(shards GREATER 24)
      set(shards 24)
    endif()
    math(EXPR last_shard "${shards} - 1")
    foreach(shard RANGE ${last_shard})
      add_test(NAME ${target}/${shard} COMMAND ${target})
      set_tests_properties(${target}/${shard} PROPERTIES ENVIRONMENT
        "QT_QPA_PLATFORM=offscreen;TZ=UTC;GTEST_TOTAL_SHARDS=${shards};GTEST_SHARD_INDEX=${shard}")
    endforeach()
  endif()
endfunction()

# Declares the test programs of every package that has a tests/ folder.
function(velmorant_add_package_tests)
  get_property(entries GLOBAL PROPERTY VELMORANT_PACKAGE_TESTS)
  foreach(entry ${entries})
    string(REPLACE "|" ";" parts "${entry}")
    list(GET parts 0 name)
    list(GET parts 1 dir)
    list(GET parts 2 widgets)
    file(GLOB_RECURSE test_sources CONFIGURE_DEPENDS "${dir}/tests/*.cpp")
    if(test_sources)
      if(widgets)
        velmorant_add_test_program(velmorant_${name}_tests WIDGETS
          SOURCES ${test_sources} LIBS velmorant_${name})
      else()
        velmorant_add_test_program(velmorant_${name}_tests
          SOURCES ${test_sources} LIBS velmorant_${name})
      endif()
    endif()
  endforeach()
endfunction()
