# Per-target settings of every target of the project: language level, warnings, sanitizer.
include(CheckCXXCompilerFlag)
check_cxx_compiler_flag(-mtls-dialect=gnu2 ZAI_HAVE_TLS_DESCRIPTORS)

function(zai_configure_target target)
  target_compile_features(${target} PRIVATE cxx_std_20)
  set_target_properties(${target} PROPERTIES CXX_EXTENSIONS OFF
    CXX_VISIBILITY_PRESET hidden C_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
  target_compile_options(${target} PRIVATE -Wall -Wextra)
  # Thread-local data through TLS descriptors: a few instructions per access, and still right in a
  # library loaded with dlopen.
  if(ZAI_HAVE_TLS_DESCRIPTORS)
    target_compile_options(${target} PRIVATE -mtls-dialect=gnu2)
  endif()
  if(ZAI_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
    # GCC 12 at -O3 warns of overlaps and overflows inside the standard library's own string and
    # vector copies that cannot happen; they stay warnings there.
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
      target_compile_options(${target} PRIVATE -Wno-error=restrict -Wno-error=stringop-overflow)
    endif()
  endif()
  zai_sanitize(${target})
endfunction()

# The sanitizer setting alone, for targets built with their own flags (the C header test).
function(zai_sanitize target)
  if(ZAI_SANITIZER STREQUAL "address")
    target_compile_options(${target} PRIVATE -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
    target_link_options(${target} PRIVATE -fsanitize=address,undefined)
  elseif(ZAI_SANITIZER STREQUAL "thread")
    target_compile_options(${target} PRIVATE -fsanitize=thread)
    target_link_options(${target} PRIVATE -fsanitize=thread)
  elseif(NOT ZAI_SANITIZER STREQUAL "none")
    message(FATAL_ERROR "ZAI_SANITIZER must be none, address or thread")
  endif()
  if(ZAI_FUZZ)
    target_compile_options(${target} PRIVATE -fsanitize=fuzzer-no-link)
  endif()
endfunction()

# A GoogleTest executable registered with CTest.
function(zai_add_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS;LABELS;PROPERTIES" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  zai_configure_target(${name})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gmock GTest::gtest_main)
  gtest_discover_tests(${name} TEST_PREFIX "${name}." DISCOVERY_TIMEOUT 60
    PROPERTIES TIMEOUT 120 ${T_PROPERTIES} LABELS "${T_LABELS}")
endfunction()

# Shared libraries are linked with every symbol resolved, except under clang's sanitizers, whose
# runtime is linked into the programs only and so is undefined in a shared library.
if(CMAKE_CXX_COMPILER_ID MATCHES "Clang" AND NOT ZAI_SANITIZER STREQUAL "none")
  set(ZAI_NO_UNDEFINED "")
else()
  set(ZAI_NO_UNDEFINED "-Wl,--no-undefined")
endif()

# Links the shared library with the version script made from map_in, which names every symbol the
# library exports; "@TEST_CONTROL_EXPORT@" in it becomes test_control_entry (if any) where the build
# has the test-control entries, and nothing elsewhere. The script made is the target's
# ZAI_EXPORT_MAP, which the export check compares the library with.
function(zai_export_map target map_in test_control_entry)
  set(TEST_CONTROL_EXPORT "")
  if(ZAI_TEST_CONTROL AND test_control_entry)
    set(TEST_CONTROL_EXPORT "${test_control_entry};")
  endif()
  set(map ${CMAKE_CURRENT_BINARY_DIR}/${target}.map)
  configure_file(${map_in} ${map} @ONLY)
  target_link_options(${target} PRIVATE "-Wl,--version-script=${map}")
  set_target_properties(${target} PROPERTIES LINK_DEPENDS ${map} ZAI_EXPORT_MAP ${map})
endfunction()
