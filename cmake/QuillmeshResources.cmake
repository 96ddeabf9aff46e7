# Pictures the client library needs that come from Debian packages (installed by scripts/setup.sh)
# rather than from the repository: the file-type icons under ":/custom-icons/" and the country flags
# under the "images" search path. Included by src/CMakeLists.txt once quillmesh_core exists.

set(QUILLMESH_MIME_ICON_DIR /usr/share/icons/breeze/mimetypes/32 CACHE PATH
    "Folder of a freedesktop icon theme's MIME-type icons (SVG), compiled in as :/custom-icons/")
set(QUILLMESH_THEME_DIR /usr/share/icons/breeze CACHE PATH
    "Folder of the freedesktop icon theme the action pictures and the nearest file-type pictures come from")
set(QUILLMESH_FLAG_DIR /usr/share/flags/countries/16x11 CACHE PATH
    "Folder of the country flag pictures (<code>.gif), copied below bin/images/flags")

# Icon names the file lists may ask for. Each gets a picture: the theme's own; else the theme's
# nearest picture of the same kind (QUILLMESH_CUSTOM_ICON_NEAREST); else one the project draws
# (resources/mimetypes.qrc, tools/draw_icons.py).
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

# Names the theme has no picture of, with the theme's picture of the same kind they take (below
# QUILLMESH_THEME_DIR): the archive picture for an archive type, the generic picture of a medium.
set(QUILLMESH_CUSTOM_ICON_NEAREST
    application-7zip=mimetypes/32/application-x-7z-compressed application-x-lhz=mimetypes/32/application-x-lha
    application-x-lzma=mimetypes/32/application-x-lzma-compressed-tar application-x-matroska=mimetypes/32/video-x-matroska
    application-x-shar=mimetypes/32/application-x-archive application-x-stuffit=mimetypes/32/application-x-archive
    application-x-zip=mimetypes/32/application-zip archive=mimetypes/32/application-x-archive
    ascii=mimetypes/32/text-plain document=mimetypes/32/x-office-document empty=mimetypes/32/application-x-zerosize
    folder_tar=mimetypes/32/application-x-tar image=mimetypes/32/image-x-generic
    media-audio=mimetypes/32/audio-x-generic media-image=mimetypes/32/image-x-generic
    media-video=mimetypes/32/video-x-generic mime_ascii=mimetypes/32/text-plain misc=mimetypes/32/application-octet-stream
    office-contact=mimetypes/32/x-office-address-book office-document=mimetypes/32/x-office-document
    office-illustration=mimetypes/32/x-office-drawing office-spreadsheet=mimetypes/32/x-office-spreadsheet
    package=mimetypes/32/package-x-generic plan=apps/48/plan rar=mimetypes/32/application-x-rar
    rpm=mimetypes/32/application-x-rpm sound=mimetypes/32/audio-x-generic spreadsheet=mimetypes/32/x-office-spreadsheet
    svg=mimetypes/32/image-svg+xml tar=mimetypes/32/application-x-tar text=mimetypes/32/text-plain
    text-htmlh=mimetypes/32/text-html text-richtext=mimetypes/32/text-rtf text-spreadsheet=mimetypes/32/text-csv
    text-x-c=mimetypes/32/text-x-csrc text-x-c++=mimetypes/32/text-x-c++src text-x-css=mimetypes/32/text-css
    text-x-perl=mimetypes/32/application-x-perl text-x-ruby=mimetypes/32/application-x-ruby
    tgz=mimetypes/32/application-x-compressed-tar txt=mimetypes/32/text-plain vcalendar=mimetypes/32/text-calendar
    vcard=mimetypes/32/x-office-address-book video=mimetypes/32/video-x-generic zip=mimetypes/32/application-zip)

# Copies a theme picture into the build folder as `file_name` under `out_dir`, to be compiled in
# under the resource name `alias`; appends the copy to the list named by `files_var`.
function(quillmesh_theme_picture theme_file out_dir file_name alias files_var)
    # Themes alias many names through symbolic links; the resource gets the real picture.
    file(REAL_PATH ${theme_file} picture)
    set(copy ${out_dir}/${file_name})
    add_custom_command(OUTPUT ${copy}
        COMMAND ${CMAKE_COMMAND} -E copy ${picture} ${copy}
        DEPENDS ${picture} VERBATIM)
    set_source_files_properties(${copy} PROPERTIES QT_RESOURCE_ALIAS ${alias})
    set(${files_var} ${${files_var}} ${copy} PARENT_SCOPE)
endfunction()

set(QUILLMESH_ICON_OUT ${CMAKE_CURRENT_BINARY_DIR}/generated/custom-icons)
set(QUILLMESH_CUSTOM_ICON_FILES)
file(STRINGS ${PROJECT_SOURCE_DIR}/resources/mimetypes.qrc drawn_lines REGEX "alias=\"[^\"]+\"")
set(QUILLMESH_DRAWN_ICON_NAMES)
foreach(line IN LISTS drawn_lines)
    string(REGEX REPLACE ".*alias=\"([^\"]+)\".*" "\\1" drawn "${line}")
    list(APPEND QUILLMESH_DRAWN_ICON_NAMES ${drawn})
endforeach()
foreach(name IN LISTS QUILLMESH_CUSTOM_ICON_NAMES)
    set(theme_file ${QUILLMESH_MIME_ICON_DIR}/${name}.svg)
    if(NOT EXISTS ${theme_file})
        set(theme_file "")
        foreach(entry IN LISTS QUILLMESH_CUSTOM_ICON_NEAREST)
            string(FIND "${entry}" "${name}=" at)
            if(at EQUAL 0)
                string(LENGTH "${name}=" skip)
                string(SUBSTRING "${entry}" ${skip} -1 nearest)
                set(theme_file ${QUILLMESH_THEME_DIR}/${nearest}.svg)
            endif()
        endforeach()
    endif()
    if(theme_file AND name IN_LIST QUILLMESH_DRAWN_ICON_NAMES)
        message(FATAL_ERROR ":/custom-icons/${name} is drawn by the project (resources/mimetypes.qrc): the theme must not give it too")
    elseif(theme_file)
        if(NOT EXISTS ${theme_file})
            message(FATAL_ERROR "No picture ${theme_file} for :/custom-icons/${name} (run scripts/setup.sh)")
        endif()
        quillmesh_theme_picture(${theme_file} ${QUILLMESH_ICON_OUT} ${name}.svg ${name} QUILLMESH_CUSTOM_ICON_FILES)
    elseif(NOT name IN_LIST QUILLMESH_DRAWN_ICON_NAMES)
        message(FATAL_ERROR "No picture for :/custom-icons/${name}: the theme has none, and none of its kind is named")
    endif()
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

# The action table's pictures (":/actions/", ":/largeactions/") that the project does not draw
# itself, and the contacts tree's alert marks (":/icons/alert-*"), are taken from the same theme:
# resource path, then the theme's picture. A name has one picture only: the project's drawings in
# resources/*.qrc (the transfer actions, the status marks, ":/actions/delete.png") are never
# listed here, or one of the two would silently hide the other.
set(QUILLMESH_THEME_PICTURES
    actions/open=actions/16/document-open
    actions/gotolocation.png=actions/16/go-jump
    actions/facebook=actions/16/im-facebook
    actions/parentfolder=actions/16/go-parent-folder
    actions/browse.png=actions/16/document-open-folder
    actions/download=actions/16/download
    actions/editfolder=actions/16/document-edit
    actions/setasfolderthumbnail=actions/16/view-preview
    actions/createcontainer.png=actions/16/folder-new
    actions/uploadobject=actions/16/cloud-upload
    actions/inviteuser.png=actions/16/list-add-user
    actions/add.png=actions/16/list-add
    actions/creategroup.png=actions/16/group-new
    actions/acceptuser.png=actions/16/dialog-ok-apply
    actions/editmydetails=actions/16/user-properties
    actions/editdetails.png=actions/16/view-pim-notes
    actions/quit.png=actions/16/application-exit
    largeactions/downloads=places/32/folder-download
    icons/alert-chat-private.png=actions/16/mail-unread-new
    icons/alert-chat-public.png=actions/16/irc-channel-active)
file(GLOB QUILLMESH_PROJECT_QRC_FILES ${PROJECT_SOURCE_DIR}/resources/*.qrc)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${QUILLMESH_PROJECT_QRC_FILES})
set(QUILLMESH_PROJECT_PICTURE_NAMES)
foreach(qrc IN LISTS QUILLMESH_PROJECT_QRC_FILES)
    file(STRINGS ${qrc} aliases REGEX "alias=\"[^\"]+\"")
    foreach(line IN LISTS aliases)
        string(REGEX REPLACE ".*alias=\"([^\"]+)\".*" "\\1" alias "${line}")
        list(APPEND QUILLMESH_PROJECT_PICTURE_NAMES ${alias})
    endforeach()
endforeach()
set(QUILLMESH_THEME_OUT ${CMAKE_CURRENT_BINARY_DIR}/generated/theme-pictures)
set(QUILLMESH_THEME_FILES)
foreach(entry IN LISTS QUILLMESH_THEME_PICTURES)
    string(REPLACE "=" ";" parts ${entry})
    list(GET parts 0 alias)
    list(GET parts 1 theme_name)
    if(alias IN_LIST QUILLMESH_PROJECT_PICTURE_NAMES)
        message(FATAL_ERROR ":/${alias} is drawn by the project (resources/*.qrc): the theme must not give it too")
    endif()
    set(theme_file ${QUILLMESH_THEME_DIR}/${theme_name}.svg)
    if(NOT EXISTS ${theme_file})
        message(FATAL_ERROR "No picture ${theme_file} for :/${alias} (run scripts/setup.sh)")
    endif()
    string(REPLACE "/" "_" copy_name ${alias})
    quillmesh_theme_picture(${theme_file} ${QUILLMESH_THEME_OUT} ${copy_name}.svg ${alias} QUILLMESH_THEME_FILES)
endforeach()
qt_add_resources(quillmesh_core quillmesh_theme_pictures
    PREFIX / BASE ${QUILLMESH_THEME_OUT} FILES ${QUILLMESH_THEME_FILES})
