"""What the end-to-end tests of the programs and tools share (the repository's
conftest.py gives it to pytest as fixtures): the programs of the build under
test, a fresh working folder with a parameter file in it, the shipped example
and edits of it, the console's comparison rules, a result file's columns, what
this machine can or cannot set up, and a page's screenshot in a browser."""
