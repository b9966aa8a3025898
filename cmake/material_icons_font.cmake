# Finds the Material Icons font (MaterialIcons-Regular.ttf) that the UI library builds in, and sets
# DALVANE_MATERIAL_ICONS_FONT to its file. It looks in the font folders of the install prefixes, of
# the XDG data folders and of the user, then asks fontconfig; setting DALVANE_MATERIAL_ICONS_FONT
# to the file skips the search.
set(font_name MaterialIcons-Regular.ttf)
set(font_folders)
string(REPLACE ":" ";" xdg_data_dirs "$ENV{XDG_DATA_DIRS}")
foreach(prefix IN LISTS CMAKE_PREFIX_PATH CMAKE_SYSTEM_PREFIX_PATH xdg_data_dirs)
  string(REGEX REPLACE "/share/?$" "" prefix "${prefix}")
  list(APPEND font_folders ${prefix}/share/fonts)
endforeach()
list(APPEND font_folders
  $ENV{HOME}/.local/share/fonts $ENV{HOME}/.fonts $ENV{HOME}/Library/Fonts /Library/Fonts)
list(REMOVE_DUPLICATES font_folders)
find_file(DALVANE_MATERIAL_ICONS_FONT ${font_name}
  PATHS ${font_folders}
  PATH_SUFFIXES
    truetype/material-design-icons-iconfont material-design-icons-iconfont
    material-icons google-material-design-icons truetype TTF
  NO_DEFAULT_PATH
  DOC "The Material Icons font file, ${font_name}")

if(NOT DALVANE_MATERIAL_ICONS_FONT)
  find_program(DALVANE_FC_LIST fc-list)
  if(DALVANE_FC_LIST)
    execute_process(COMMAND ${DALVANE_FC_LIST} --format "%{file}\n" "Material Icons"
      OUTPUT_VARIABLE fontconfig_files ERROR_QUIET)
    string(REPLACE "\n" ";" fontconfig_files "${fontconfig_files}")
    foreach(file IN LISTS fontconfig_files)
      get_filename_component(file_name "${file}" NAME)
      if(file_name STREQUAL font_name AND EXISTS "${file}")
        set(DALVANE_MATERIAL_ICONS_FONT ${file} CACHE FILEPATH
          "The Material Icons font file, ${font_name}" FORCE)
        break()
      endif()
    endforeach()
  endif()
endif()

if(NOT DALVANE_MATERIAL_ICONS_FONT)
  message(FATAL_ERROR "The Material Icons font (${font_name}) was not found. Install it (on "
    "Debian and Ubuntu the package fonts-material-design-icons-iconfont), or set "
    "DALVANE_MATERIAL_ICONS_FONT to the font file.")
endif()
