# The executable's Windows resources: the icon, drawn from the shipped SVG at the sizes
# Windows shows (the library's window class takes it by the name "allegro_icon"), and
# the version information the file's properties show.
find_program(QUIMBELO_RSVG_CONVERT rsvg-convert REQUIRED)
find_program(QUIMBELO_CONVERT convert REQUIRED)
set(_svg ${CMAKE_SOURCE_DIR}/packaging/quimbelo.svg)
set(_dir ${CMAKE_BINARY_DIR}/icono)
set(_pngs)
foreach(_lado 16 24 32 48 64 256)
  list(APPEND _pngs ${_dir}/icono_${_lado}.png)
endforeach()
set(QUIMBELO_ICO ${_dir}/quimbelo.ico)
add_custom_command(OUTPUT ${QUIMBELO_ICO}
  COMMAND ${QUIMBELO_RSVG_CONVERT} -w 16 -h 16 -o ${_dir}/icono_16.png ${_svg}
  COMMAND ${QUIMBELO_RSVG_CONVERT} -w 24 -h 24 -o ${_dir}/icono_24.png ${_svg}
  COMMAND ${QUIMBELO_RSVG_CONVERT} -w 32 -h 32 -o ${_dir}/icono_32.png ${_svg}
  COMMAND ${QUIMBELO_RSVG_CONVERT} -w 48 -h 48 -o ${_dir}/icono_48.png ${_svg}
  COMMAND ${QUIMBELO_RSVG_CONVERT} -w 64 -h 64 -o ${_dir}/icono_64.png ${_svg}
  COMMAND ${QUIMBELO_RSVG_CONVERT} -w 256 -h 256 -o ${_dir}/icono_256.png ${_svg}
  COMMAND ${QUIMBELO_CONVERT} ${_pngs} ${QUIMBELO_ICO}
  DEPENDS ${_svg} VERBATIM)
set(QUIMBELO_RC ${CMAKE_BINARY_DIR}/quimbelo.rc)
configure_file(${CMAKE_SOURCE_DIR}/packaging/windows/quimbelo.rc.in ${QUIMBELO_RC} @ONLY)
set_source_files_properties(${QUIMBELO_RC} PROPERTIES OBJECT_DEPENDS ${QUIMBELO_ICO})
set(QUIMBELO_RECURSOS ${QUIMBELO_RC})
