# The built-in looks, made at build time from committed sources and compiled into the library
# under ":/velrecorder_core/src/resources": the wallpapers "background/<n>.jpg" from the table
# src/resources/background/wallpapers.txt, and the cursor sets "mouse/<set>/<Shape>.png" with
# "mouse/<set>/Thumbnail.png" from src/resources/mouse/cursors.txt and its SVG drawings.
# Each output depends only on its tool and its sources, so a build redraws nothing else.
add_subdirectory(tools/looks)

set(_looks_src "${CMAKE_CURRENT_SOURCE_DIR}/src/resources")
set(_looks_out "${CMAKE_CURRENT_BINARY_DIR}/looks")
set(_wallpaper_table "${_looks_src}/background/wallpapers.txt")
set(_cursor_table "${_looks_src}/mouse/cursors.txt")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${_wallpaper_table}" "${_cursor_table}")

# One command per wallpaper, so the build runs them side by side.
set(_wallpapers "")
file(STRINGS "${_wallpaper_table}" _rows REGEX "^[ \t]*[0-9]+[ \t]")
foreach(_row IN LISTS _rows)
    string(REGEX MATCH "^[ \t]*([0-9]+)" _unused "${_row}")
    set(_jpg "${_looks_out}/background/${CMAKE_MATCH_1}.jpg")
    add_custom_command(
        OUTPUT "${_jpg}"
        COMMAND "${CMAKE_COMMAND}" -E make_directory "${_looks_out}/background"
        COMMAND velrec_make_looks wallpaper --table "${_wallpaper_table}" --number ${CMAKE_MATCH_1}
            --output "${_jpg}" --size 2560x1440 --quality 90
        DEPENDS velrec_make_looks "${_wallpaper_table}"
        COMMENT "Drawing wallpaper ${CMAKE_MATCH_1}.jpg"
        VERBATIM)
    list(APPEND _wallpapers "${_jpg}")
endforeach()

set(_cursors "")
set(_cursor_sets "")
file(STRINGS "${_cursor_table}" _rows REGEX "^[ \t]*[0-9A-Za-z_-]+[ \t]+[0-9A-Za-z_-]+[ \t]")
foreach(_row IN LISTS _rows)
    string(REGEX MATCH "^[ \t]*([0-9A-Za-z_-]+)[ \t]+([0-9A-Za-z_-]+)" _unused "${_row}")
    list(APPEND _cursors "${_looks_out}/mouse/${CMAKE_MATCH_1}/${CMAKE_MATCH_2}.png")
    list(APPEND _cursor_sets "${CMAKE_MATCH_1}")
endforeach()
list(REMOVE_DUPLICATES _cursor_sets)
foreach(_set IN LISTS _cursor_sets)
    list(APPEND _cursors "${_looks_out}/mouse/${_set}/Thumbnail.png")
endforeach()
file(GLOB _cursor_drawings CONFIGURE_DEPENDS "${_looks_src}/mouse/svg/*.svg")
add_custom_command(
    OUTPUT ${_cursors}
    COMMAND velrec_make_looks cursors --table "${_cursor_table}" --svg-dir "${_looks_src}/mouse/svg"
        --output-dir "${_looks_out}/mouse" --height 576 --thumbnail 96
    DEPENDS velrec_make_looks "${_cursor_table}" ${_cursor_drawings}
    COMMENT "Rasterising the cursor sets"
    VERBATIM)

# The pictures go into the library as an object file written by rcc itself: as C++ text, a few
# megabytes compile for half a minute. qt_add_resources has no such mode in Qt 6.4, so the
# resource list is written here and handed to qt_add_big_resources.
set(_qrc_text "<RCC>\n  <qresource prefix=\"/velrecorder_core/src/resources\">\n")
foreach(_file IN LISTS _wallpapers _cursors)
    file(RELATIVE_PATH _alias "${_looks_out}" "${_file}")
    string(APPEND _qrc_text "    <file alias=\"${_alias}\">${_file}</file>\n")
endforeach()
string(APPEND _qrc_text "  </qresource>\n</RCC>\n")
# Rewritten only when the list changes, so an unchanged list does not run rcc again.
file(WRITE "${CMAKE_CURRENT_BINARY_DIR}/velrecorder_core_looks.qrc.in" "${_qrc_text}")
configure_file("${CMAKE_CURRENT_BINARY_DIR}/velrecorder_core_looks.qrc.in"
    "${CMAKE_CURRENT_BINARY_DIR}/velrecorder_core_looks.qrc" COPYONLY)
# JPEG and PNG are compressed already.
qt_add_big_resources(_looks_objects "${CMAKE_CURRENT_BINARY_DIR}/velrecorder_core_looks.qrc"
    OPTIONS --no-compress)
target_sources(VelRecorderCore PRIVATE ${_looks_objects})
