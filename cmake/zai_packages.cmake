# What the installed packages need: the C++ runtime of the static libraries, and pkg-config files
# that find the installed files from where they lie themselves (${pcfiledir}), so that an install
# under any --prefix, moved or not, gives the right paths.
if(IS_ABSOLUTE "${CMAKE_INSTALL_LIBDIR}" OR IS_ABSOLUTE "${CMAKE_INSTALL_INCLUDEDIR}")
  set(ZAI_PC_PREFIX "${CMAKE_INSTALL_PREFIX}")
  set(ZAI_PC_LIBDIR "${CMAKE_INSTALL_FULL_LIBDIR}")
  set(ZAI_PC_INCLUDEDIR "${CMAKE_INSTALL_FULL_INCLUDEDIR}")
else()
  file(RELATIVE_PATH pc_to_prefix "/${CMAKE_INSTALL_LIBDIR}/pkgconfig" "/")
  string(REGEX REPLACE "/$" "" pc_to_prefix "${pc_to_prefix}")
  set(ZAI_PC_PREFIX "\${pcfiledir}/${pc_to_prefix}")
  set(ZAI_PC_LIBDIR "\${prefix}/${CMAKE_INSTALL_LIBDIR}")
  set(ZAI_PC_INCLUDEDIR "\${prefix}/${CMAKE_INSTALL_INCLUDEDIR}")
endif()

# The libraries the C++ compiler links beyond the C compiler's (libstdc++ and libm with g++): what
# a C program needs to link a static library written in C++. As link items, for a target:
# nothing more when the program is linked as C++.
set(ZAI_CXX_RUNTIME ${CMAKE_CXX_IMPLICIT_LINK_LIBRARIES})
if(CMAKE_C_IMPLICIT_LINK_LIBRARIES)
  list(REMOVE_ITEM ZAI_CXX_RUNTIME ${CMAKE_C_IMPLICIT_LINK_LIBRARIES})
endif()
list(REMOVE_DUPLICATES ZAI_CXX_RUNTIME)
list(TRANSFORM ZAI_CXX_RUNTIME REPLACE "(.+)" "$<$<NOT:$<LINK_LANGUAGE:CXX>>:\\1>"
  OUTPUT_VARIABLE ZAI_CXX_RUNTIME_FOR_C)

# Writes and installs NAME.pc; LIBS are its own libraries, REQUIRES the packages it builds on.
function(zai_install_pkg_config name)
  cmake_parse_arguments(PC "" "DESCRIPTION" "REQUIRES;LIBS" ${ARGN})
  set(ZAI_PC_NAME ${name})
  set(ZAI_PC_DESCRIPTION ${PC_DESCRIPTION})
  set(ZAI_PC_REQUIRES "")
  if(PC_REQUIRES)
    string(JOIN " " requires ${PC_REQUIRES})
    set(ZAI_PC_REQUIRES "Requires: ${requires}\n")
  endif()
  string(JOIN " " ZAI_PC_LIBS ${PC_LIBS})
  configure_file(${PROJECT_SOURCE_DIR}/cmake/package.pc.in ${PROJECT_BINARY_DIR}/${name}.pc @ONLY)
  install(FILES ${PROJECT_BINARY_DIR}/${name}.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
endfunction()
