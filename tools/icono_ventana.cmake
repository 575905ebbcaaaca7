# The window's icon: the shipped SVG drawn at the sizes window managers and docks ask
# for, and turned into a table compiled into the game. Included where the game's library
# is defined, which compiles ${QUIMBELO_ICONO_VENTANA}.
find_program(QUIMBELO_RSVG_CONVERT rsvg-convert REQUIRED)
find_package(PNG REQUIRED)
add_executable(genera_icono ${CMAKE_CURRENT_LIST_DIR}/genera_icono.cpp)
target_link_libraries(genera_icono PRIVATE PNG::PNG)
set(_svg_icono ${CMAKE_SOURCE_DIR}/packaging/quimbelo.svg)
set(_pngs_icono)
foreach(_lado 16 32 48 64)
  set(_png ${CMAKE_BINARY_DIR}/icono/icono_${_lado}.png)
  add_custom_command(OUTPUT ${_png}
    COMMAND ${QUIMBELO_RSVG_CONVERT} -w ${_lado} -h ${_lado} -o ${_png} ${_svg_icono}
    DEPENDS ${_svg_icono} VERBATIM)
  list(APPEND _pngs_icono ${_png})
endforeach()
set(QUIMBELO_ICONO_VENTANA ${CMAKE_BINARY_DIR}/icono/icono_ventana.cpp)
file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/icono)
add_custom_command(OUTPUT ${QUIMBELO_ICONO_VENTANA}
  COMMAND genera_icono ${QUIMBELO_ICONO_VENTANA} ${_pngs_icono}
  DEPENDS genera_icono ${_pngs_icono} VERBATIM)
