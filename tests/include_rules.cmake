# The layers point one way. Reads every #include of the sources under SRC and fails on an edge
# against the order below: a folder includes itself and the folders listed before it, never one
# after it; posix/ and terminal/ are included only by core/, the composition root; only they
# include POSIX or terminal headers; base/ includes nothing but the standard library.
#
#   cmake -DSRC=<dir holding the folders> -P include_rules.cmake

set(layers
  base platform posix terminal ui/toolkit calls ui view paths config filelist exec nav fileops
  tree selection datetime setup core)
# The two implementations are siblings: neither sees the other.
set(siblings posix terminal)
set(host_only posix terminal)
# The copy engine asks its questions and reports its progress through an interface: it never
# draws, so nothing of the screen reaches it (its dialogs are in fileops/copy_dialogs.*).
set(screen_free fileops/copy_engine.h fileops/copy_engine.cpp)
set(screen_layers ui ui/toolkit)
set(host_headers
  unistd.h fcntl.h dirent.h termios.h poll.h pwd.h grp.h spawn.h pthread.h signal.h sched.h
  dlfcn.h pty.h utmp.h libgen.h fnmatch.h glob.h wordexp.h term.h curses.h ncurses.h
  termcap.h wait.h)

if(NOT SRC)
  message(FATAL_ERROR "include_rules: SRC not given")
endif()

include(${CMAKE_CURRENT_LIST_DIR}/folder_of.cmake)

file(GLOB_RECURSE sources RELATIVE "${SRC}" "${SRC}/*.h" "${SRC}/*.cpp")
list(SORT sources)
set(faults "")
set(edges 0)
foreach(rel ${sources})
  folder_of("${rel}" layers from)
  if(from STREQUAL "")
    string(APPEND faults "\n  ${rel}: in no known layer (add its folder to the order)")
    continue()
  endif()
  list(FIND layers "${from}" from_rank)
  file(STRINGS "${SRC}/${rel}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]")
  foreach(line ${lines})
    if(line MATCHES "#[ \t]*include[ \t]*\"([^\"]+)\"")
      set(target "${CMAKE_MATCH_1}")
      math(EXPR edges "${edges} + 1")
      folder_of("${target}" layers to)
      if(to STREQUAL "")
        string(APPEND faults "\n  ${rel}: includes \"${target}\", in no known layer")
        continue()
      endif()
      list(FIND screen_free "${rel}" engine_file)
      list(FIND screen_layers "${to}" screen_layer)
      if(NOT engine_file EQUAL -1 AND NOT screen_layer EQUAL -1)
        string(APPEND faults
               "\n  ${rel}: the copy engine includes \"${target}\" of ${to}/; its dialogs draw for it")
      endif()
      if(to STREQUAL from)
        continue()
      endif()
      list(FIND layers "${to}" to_rank)
      list(FIND host_only "${to}" to_host)
      if(to_rank GREATER from_rank)
        string(APPEND faults "\n  ${rel}: ${from}/ includes \"${target}\" of ${to}/, a layer above it")
      elseif(NOT to_host EQUAL -1 AND NOT from STREQUAL "core")
        list(FIND siblings "${from}" from_sibling)
        if(from_sibling EQUAL -1)
          string(APPEND faults "\n  ${rel}: ${from}/ includes \"${target}\"; only core/ picks the implementations")
        else()
          string(APPEND faults "\n  ${rel}: ${from}/ includes \"${target}\" of its sibling ${to}/")
        endif()
      endif()
    elseif(line MATCHES "#[ \t]*include[ \t]*<([^>]+)>")
      set(header "${CMAKE_MATCH_1}")
      get_filename_component(leaf "${header}" NAME)
      list(FIND host_only "${from}" from_host)
      if(from_host EQUAL -1)
        list(FIND host_headers "${leaf}" hit)
        if(NOT hit EQUAL -1 OR header MATCHES "^sys/" OR header MATCHES "^ncursesw?/")
          string(APPEND faults "\n  ${rel}: ${from}/ includes the host header <${header}>")
        endif()
      endif()
      if(from STREQUAL "base" AND header MATCHES "\\.h$")
        string(APPEND faults "\n  ${rel}: base/ includes <${header}>, not a standard C++ header")
      endif()
    endif()
  endforeach()
endforeach()

list(LENGTH sources count)
if(faults)
  message(FATAL_ERROR "Includes against the layer order:${faults}")
endif()
message(STATUS "include_rules: ${count} files, ${edges} includes, all one way")
