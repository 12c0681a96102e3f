# Run by `cmake --install` twice, around the install of bv9 (BV9_STEP "before" and "after"):
# an install over an older bv9 keeps the settings saved inside it. Before, the old program file
# is put aside; after, the new program takes the settings block from it.
set(bv9_installed "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/${BV9_BINDIR}/bv9")
if(IS_ABSOLUTE "${BV9_BINDIR}")
  set(bv9_installed "$ENV{DESTDIR}${BV9_BINDIR}/bv9")
endif()
if(BV9_STEP STREQUAL "before")
  file(REMOVE "${BV9_ASIDE}")
  if(EXISTS "${bv9_installed}" AND NOT IS_DIRECTORY "${bv9_installed}")
    execute_process(COMMAND "${CMAKE_COMMAND}" -E copy "${bv9_installed}" "${BV9_ASIDE}")
  endif()
elseif(EXISTS "${BV9_ASIDE}")
  execute_process(COMMAND "${bv9_installed}" --take-settings "${BV9_ASIDE}"
                  RESULT_VARIABLE bv9_result ERROR_VARIABLE bv9_error)
  file(REMOVE "${BV9_ASIDE}")
  if(bv9_result EQUAL 0)
    message(STATUS "Kept the settings of the bv9 installed before")
  else()
    message(WARNING "bv9 starts with its factory settings: ${bv9_error}")
  endif()
endif()
