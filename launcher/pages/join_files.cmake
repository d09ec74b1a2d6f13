# cmake -DOUT=file "-DIN=a;b;..." -P join_files.cmake
# Writes the files of IN one after the other into OUT (a new line between two
# files, so that a script without a final line break cannot run into the next).
get_filename_component(dir "${OUT}" DIRECTORY)
file(MAKE_DIRECTORY "${dir}")
set(text "")
set(first TRUE)
foreach(file IN LISTS IN)
  file(READ "${file}" part)
  if(NOT first)
    string(APPEND text "\n")
  endif()
  string(APPEND text "${part}")
  set(first FALSE)
endforeach()
file(WRITE "${OUT}.tmp" "${text}")
file(RENAME "${OUT}.tmp" "${OUT}")
