# Pictures the client library needs that come from Debian packages (installed by scripts/setup.sh)
# rather than from the repository: the file-type icons under ":/custom-icons/" and the country flags
# under the "images" search path. Included by src/CMakeLists.txt once quillmesh_core exists.

set(QUILLMESH_MIME_ICON_DIR /usr/share/icons/breeze/mimetypes/32 CACHE PATH
    "Folder of a freedesktop icon theme's MIME-type icons (SVG), compiled in as :/custom-icons/")
set(QUILLMESH_FLAG_DIR /usr/share/flags/countries/16x11 CACHE PATH
    "Folder of the country flag pictures (<code>.gif), copied below bin/images/flags")

# Icon names the file lists may ask for; the theme supplies what it has of them, and every
# missing name falls back to the type's generic icon and then to "unknown".
set(QUILLMESH_CUSTOM_ICON_NAMES
    application-7zip application-illustrator application-msword application-octet-stream
    application-ogg application-pdf application-postscript application-rtf application-x-7z-compressed
    application-x-bittorrent application-x-bzip application-x-bzip-compressed-tar application-x-cd-image
    application-x-compress application-x-compressed-tar application-x-gzip application-x-jar
    application-x-java application-x-javascript application-x-lha application-x-lhz application-x-lzma
    application-x-lzma-compressed-tar application-x-lzop application-x-m4 application-x-matroska
    application-x-perl application-x-php application-x-rar application-x-rpm application-x-ruby
    application-x-shar application-x-shockwave-flash application-x-sln application-x-sqlite2
    application-x-sqlite3 application-x-stuffit application-x-tar application-x-trash application-x-zip
    application-x-zoo application-xml application-zip archive ascii audio-x-generic document empty
    folder_tar image image-x-generic media-audio media-image media-video mime_ascii misc office-contact
    office-document office-illustration office-spreadsheet package package-x-generic plan rar rpm sound
    spreadsheet svg tar text text-css text-enriched text-html text-htmlh text-plain text-richtext
    text-spreadsheet text-x-c text-x-c++ text-x-c++src text-x-copying text-x-csharp text-x-csrc
    text-x-css text-x-generic text-x-gtkrc text-x-install text-x-java text-x-java-source
    text-x-javascript text-x-lua text-x-perl text-x-preview text-x-readme text-x-ruby text-x-sql
    text-x-vala text-xml tgz txt unknown vcalendar vcard video video-x-generic x-office-address-book
    x-office-calendar x-office-document x-office-drawing x-office-spreadsheet zip)

set(QUILLMESH_ICON_OUT ${CMAKE_CURRENT_BINARY_DIR}/generated/custom-icons)
set(QUILLMESH_CUSTOM_ICON_FILES)
foreach(name IN LISTS QUILLMESH_CUSTOM_ICON_NAMES)
    set(theme_file ${QUILLMESH_MIME_ICON_DIR}/${name}.svg)
    if(NOT EXISTS ${theme_file})
        continue()
    endif()
    # Themes alias many names through symbolic links; the resource gets the real picture.
    file(REAL_PATH ${theme_file} picture)
    set(copy ${QUILLMESH_ICON_OUT}/${name}.svg)
    add_custom_command(OUTPUT ${copy}
        COMMAND ${CMAKE_COMMAND} -E copy ${picture} ${copy}
        DEPENDS ${picture} VERBATIM)
    set_source_files_properties(${copy} PROPERTIES QT_RESOURCE_ALIAS ${name})
    list(APPEND QUILLMESH_CUSTOM_ICON_FILES ${copy})
endforeach()
if(NOT EXISTS ${QUILLMESH_MIME_ICON_DIR}/unknown.svg)
    message(FATAL_ERROR "No icon theme in ${QUILLMESH_MIME_ICON_DIR} (run scripts/setup.sh): "
        "the fallback file-type icon 'unknown' is missing")
endif()
qt_add_resources(quillmesh_core quillmesh_custom_icons
    PREFIX /custom-icons BASE ${QUILLMESH_ICON_OUT} FILES ${QUILLMESH_CUSTOM_ICON_FILES})

file(GLOB QUILLMESH_FLAG_PICTURES ${QUILLMESH_FLAG_DIR}/*.gif)
if(NOT QUILLMESH_FLAG_PICTURES)
    message(FATAL_ERROR "No flag pictures in ${QUILLMESH_FLAG_DIR} (run scripts/setup.sh)")
endif()
# quillmesh_copy_to_bin(<target> <folder below bin> <files...>): a target that copies the files
# into a search-path folder beside the executable, built with the client library.
function(quillmesh_copy_to_bin target folder)
    set(out ${CMAKE_BINARY_DIR}/bin/${folder})
    add_custom_command(OUTPUT ${out}/.copied
        COMMAND ${CMAKE_COMMAND} -E make_directory ${out}
        COMMAND ${CMAKE_COMMAND} -E copy ${ARGN} ${out}
        COMMAND ${CMAKE_COMMAND} -E touch ${out}/.copied
        DEPENDS ${ARGN} VERBATIM)
    add_custom_target(${target} ALL DEPENDS ${out}/.copied)
    add_dependencies(quillmesh_core ${target})
endfunction()

quillmesh_copy_to_bin(quillmesh_flags images/flags ${QUILLMESH_FLAG_PICTURES})
