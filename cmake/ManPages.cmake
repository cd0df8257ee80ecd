# The programs' man pages, made by help2man from their --help and --version
# when the build has it (scripts/setup.sh tools installs it), into
# share/man/man1 of the build tree and of the installation. Without help2man
# the build goes on without them.
find_program(QUILAR_HELP2MAN help2man)
if(NOT QUILAR_HELP2MAN)
  message(STATUS "help2man not found: the programs are built without man pages "
                 "(scripts/setup.sh tools installs it)")
  return()
endif()

# Each program with the line of its man page's NAME section.
set(quilar_man_pages
  "quilar|simulate the uptake of a nutrient by a single root from the soil around it"
  "quilar-check|tell how quilar reads a parameter file and what the run makes of it"
  "quilar-accuracy|estimate the error that the grid of a QUILAR run makes"
  "quilar-table|turn a QUILAR result file into CSV"
  "quilar-describe|print QUILAR's own tables and its example parameter file"
  "quilar-field|read and write parameter fields exactly as quilar reads them"
  "quilar-report|write an HTML page of the charts of a QUILAR run")
# quilar-sweep, where the netCDF library is found.
if(TARGET quilar-sweep)
  list(APPEND quilar_man_pages
       "quilar-sweep|run a parameter file for every row of a table into one results store")
endif()
if(QUILAR_PYTHON)
  list(APPEND quilar_man_pages
       "quilar-sensitivity|the sensitivity of a QUILAR run's outputs to its parameters"
       "quilar-fit|fit parameters of a QUILAR run to observations")
endif()

include(GNUInstallDirs)
set(man_dir ${CMAKE_BINARY_DIR}/share/man/man1)
set(pages)
foreach(entry ${quilar_man_pages})
  string(REPLACE "|" ";" parts "${entry}")
  list(GET parts 0 program)
  list(GET parts 1 name)
  set(page ${man_dir}/${program}.1)
  set(made_by ${program})
  if(NOT TARGET ${program})
    # The Python tools read the program's tables, and those over the module
    # the module.
    set(made_by ${CMAKE_BINARY_DIR}/bin/${program} quilar_tables_json)
    if(TARGET quilar_python)
      list(APPEND made_by quilar_python)
    endif()
  endif()
  add_custom_command(OUTPUT ${page}
                     COMMAND ${CMAKE_COMMAND} -E make_directory ${man_dir}
                     COMMAND ${QUILAR_HELP2MAN} --no-info --name=${name} --output=${page}
                             ${CMAKE_BINARY_DIR}/bin/${program}
                     DEPENDS ${made_by} VERBATIM)
  list(APPEND pages ${page})
endforeach()
add_custom_target(quilar_man_pages ALL DEPENDS ${pages})
install(FILES ${pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
