# The end-to-end tests of the programs and tools: pytest (Debian's
# python3-pytest, on the Python of the tests) on one test file, with the
# harness of the repository's conftest.py. TEST names one test of the file
# (test_name, or test_name[its case]) where each case is a ctest test of its
# own. The test is given the build under test as QUILAR_BUILD (its bin/ holds
# every program) and cmake as QUILAR_CMAKE; ENVIRONMENT adds variables of its
# own, LABELS its labels, PROPERTIES more properties of the test (TIMEOUT,
# RUN_SERIAL, ...). A run whose every test was skipped, the machine lacking
# what they need, ends with status 77, which ctest reports as skipped.
function(quilar_pytest name file)
  cmake_parse_arguments(PARSE_ARGV 2 arg "" "TEST" "ENVIRONMENT;LABELS;PROPERTIES")
  set(target ${file})
  if(arg_TEST)
    set(target "${file}::${arg_TEST}")
  endif()
  add_test(NAME ${name} COMMAND ${Python3_EXECUTABLE} -m pytest -q ${target})
  set_tests_properties(${name} PROPERTIES SKIP_RETURN_CODE 77 ENVIRONMENT
    "PYTHONDONTWRITEBYTECODE=1;QUILAR_BUILD=${CMAKE_BINARY_DIR};QUILAR_CMAKE=${CMAKE_COMMAND};${arg_ENVIRONMENT}")
  if(arg_LABELS)
    set_tests_properties(${name} PROPERTIES LABELS "${arg_LABELS}")
  endif()
  if(arg_PROPERTIES)
    set_tests_properties(${name} PROPERTIES ${arg_PROPERTIES})
  endif()
endfunction()
