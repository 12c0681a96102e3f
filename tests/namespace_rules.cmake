# Each folder's code lives in the namespace named after the folder, so that a name at a call site
# says where it is defined. Reads the sources under SRC and fails on a file that defines anything
# at the top level in a namespace other than its folder's (a block of forward declarations of
# another folder's classes is allowed). base/ is the shared vocabulary: its records stay in the
# namespaces of the folders that own them, as its headers say, so it is not checked.
#
#   cmake -DSRC=<dir holding the folders> -P namespace_rules.cmake

# folder, then the namespaces its files may open at the top level.
set(folder_namespaces
  "platform=sys,tk" "posix=sys" "terminal=tk" "ui/toolkit=tk" "calls=calls" "ui=ui" "view=view"
  "paths=paths" "config=config" "filelist=filelist" "exec=exec" "nav=nav" "fileops=fileops"
  "tree=tree" "select=select" "clock=clock" "setup=setup" "core=core")

if(NOT SRC)
  message(FATAL_ERROR "namespace_rules: SRC not given")
endif()

set(folders "")
foreach(entry ${folder_namespaces})
  string(REPLACE "=" ";" parts "${entry}")
  list(GET parts 0 folder)
  list(GET parts 1 names)
  string(REPLACE "," ";" names "${names}")
  list(APPEND folders "${folder}")
  set("allowed_${folder}" "${names}")
endforeach()

include(${CMAKE_CURRENT_LIST_DIR}/folder_of.cmake)

file(GLOB_RECURSE sources RELATIVE "${SRC}" "${SRC}/*.h" "${SRC}/*.cpp")
list(SORT sources)
set(faults "")
set(checked 0)
foreach(rel ${sources})
  folder_of("${rel}" folders folder)
  if(folder STREQUAL "")
    continue()  # base/ and any folder the include rules already refuse
  endif()
  math(EXPR checked "${checked} + 1")
  set(allowed ${allowed_${folder}})
  file(READ "${SRC}/${rel}" text)
  # Strings, characters and comments hold braces that are not code.
  string(REGEX REPLACE "R\"\\(([^)]|\\)[^\"])*\\)\"" "\"\"" text "${text}")
  string(REGEX REPLACE "\"([^\"\\\\\n]|\\\\.)*\"" "\"\"" text "${text}")
  string(REGEX REPLACE "'([^'\\\\\n]|\\\\.)+'" "' '" text "${text}")
  string(REGEX REPLACE "//[^\n]*" "" text "${text}")
  string(REGEX REPLACE "/\\*([^*]|\\*[^/])*\\*/" "" text "${text}")
  string(REPLACE ";" "," text "${text}")
  string(REPLACE "[" "(" text "${text}")
  string(REPLACE "]" ")" text "${text}")
  string(REPLACE "\n" ";" lines "${text}")
  set(depth 0)
  set(own FALSE)
  set(foreign "")        # the other namespace whose top-level block is open
  set(foreign_ok TRUE)   # its block so far holds only forward declarations
  foreach(line IN LISTS lines)
    if(depth EQUAL 0 AND line MATCHES "^[ \t]*namespace[ \t]+([A-Za-z_][A-Za-z_0-9:]*)[ \t]*{")
      string(REGEX REPLACE "::.*" "" name "${CMAKE_MATCH_1}")
      list(FIND allowed "${name}" hit)
      if(hit EQUAL -1)
        set(foreign "${name}")
        set(foreign_ok TRUE)
      else()
        set(own TRUE)
      endif()
    elseif(NOT foreign STREQUAL "" AND depth EQUAL 1)
      if(NOT line MATCHES "^[ \t]*((class|struct|enum class|enum)[ \t]+[A-Za-z_0-9]+([ \t]*:[ \t]*[A-Za-z_0-9:]+)?,)?[ \t]*}?[ \t]*$")
        set(foreign_ok FALSE)
      endif()
    endif()
    string(REGEX REPLACE "[^{]" "" opens "${line}")
    string(REGEX REPLACE "[^}]" "" closes "${line}")
    string(LENGTH "${opens}" o)
    string(LENGTH "${closes}" c)
    math(EXPR depth "${depth} + ${o} - ${c}")
    if(depth EQUAL 0 AND NOT foreign STREQUAL "")
      if(NOT foreign_ok)
        string(APPEND faults "\n  ${rel}: ${folder}/ defines code in namespace ${foreign}, not ${allowed}")
      endif()
      set(foreign "")
    endif()
  endforeach()
endforeach()

if(faults)
  message(FATAL_ERROR "Namespaces that are not their folder's:${faults}")
endif()
message(STATUS "namespace_rules: ${checked} files, each in its folder's namespace")
