# Lays the player's resources out in the program folder (run after each build).
# SRC: player/res, DST: the program folder.
foreach(dir Documents UISounds documents xrc bitmaps icons help)
  if(EXISTS ${SRC}/${dir})
    file(COPY ${SRC}/${dir} DESTINATION ${DST})
  endif()
endforeach()
file(GLOB help_files ${SRC}/help/*)
if(help_files)
  file(COPY ${help_files} DESTINATION ${DST})
endif()
