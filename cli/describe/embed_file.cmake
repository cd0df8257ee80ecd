# Writes the bytes of the file IN into the C++ source OUT as the array NAME
# (with NAME_size), so that a program carries a file of the repository as it
# is, byte for byte:
#   cmake -DIN=file -DOUT=file.cpp -DNAME=kSomething -P embed_file.cmake
file(READ ${IN} hex HEX)
string(LENGTH "${hex}" digits)
math(EXPR size "${digits} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
get_filename_component(name ${IN} NAME)
file(WRITE ${OUT}.new
     "// Made by the build from ${name}: its bytes, as they are.\n"
     "#include <cstddef>\n\n"
     "extern const unsigned char ${NAME}[] = {${bytes}0};\n"
     "extern const std::size_t ${NAME}_size = ${size};\n")
file(COPY_FILE ${OUT}.new ${OUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUT}.new)
