# Turns a text file (a layout) into a C++ source that defines it as
#   extern const std::string_view <SYMBOL>;
# Run by zen_embed_text at build time: cmake -DIN=... -DOUT=... -DSYMBOL=... -P EmbedText.cmake
file(READ "${IN}" hex HEX)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," bytes "${hex}")
# Break the array into lines of 16 bytes so compilers and diffs stay happy.
string(REGEX REPLACE "(('[^']+',){16})" "\\1\n  " bytes "${bytes}")
file(WRITE "${OUT}.tmp" "// Made from ${IN} at build time; edit that file instead.\n#include <string_view>\n\nnamespace {\nconst char kBytes[] = {\n  ${bytes}'\\0'};\n}  // namespace\n\nextern const std::string_view ${SYMBOL};\nconst std::string_view ${SYMBOL}(kBytes, sizeof(kBytes) - 1);\n")
file(RENAME "${OUT}.tmp" "${OUT}")
