# The application's layers are libraries, and what a layer may include is a build rule: a
# file that includes a header of a layer its own does not depend on (or a Qt module its
# layer does not link) fails the configure, and fails the build when the include is added
# later. The rule is checked on the #include lines themselves, so it holds for headers too,
# which no compiler sees on their own.
#
# brevant_app_layer(<name> [TARGET <target>] FOLDERS <folder>... [DEPS <layer>...]
#                   [QT <module>...] SOURCES <file>...)
# Builds the static library BrevantApp<name> (or TARGET) from SOURCES (relative to BrevantApp/), linked
# to the core, to the libraries of DEPS and to Qt6::<module> for each of QT. Its files (the
# .h and .cpp files directly in each of FOLDERS, "." for BrevantApp/ itself) may include
# the core, their own folders, the folders of DEPS and what those may include, and the Qt
# modules of QT and of DEPS.

if(CMAKE_SCRIPT_MODE_FILE)
  cmake_minimum_required(VERSION 3.25)
endif()
set(_BREVANT_APP_LAYERS_SCRIPT ${CMAKE_CURRENT_LIST_FILE})
# Every Qt module an include may be looked up in, to tell which module a header is from.
set(_BREVANT_QT_MODULES Core Gui Widgets Network DBus Test)

function(brevant_app_layer name)
  cmake_parse_arguments(L "" "TARGET" "FOLDERS;DEPS;QT;SOURCES" ${ARGN})
  if(NOT L_SOURCES OR NOT L_FOLDERS)
    message(FATAL_ERROR "App layer ${name} needs FOLDERS and SOURCES")
  endif()
  set(target BrevantApp${name})
  if(L_TARGET)
    set(target ${L_TARGET})
  endif()
  add_library(${target} STATIC ${L_SOURCES})
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
  set(links BrevantCore)
  set(folders ${L_FOLDERS})
  set(modules ${L_QT})
  foreach(dep IN LISTS L_DEPS)
    get_property(dep_folders GLOBAL PROPERTY BREVANT_APP_LAYER_FOLDERS_${dep})
    get_property(dep_modules GLOBAL PROPERTY BREVANT_APP_LAYER_QT_${dep})
    if(NOT dep_folders)
      message(FATAL_ERROR "App layer ${name} depends on ${dep}, which is not declared before it")
    endif()
    list(APPEND folders ${dep_folders})
    list(APPEND modules ${dep_modules})
    get_property(dep_target GLOBAL PROPERTY BREVANT_APP_LAYER_TARGET_${dep})
    list(APPEND links ${dep_target})
  endforeach()
  list(REMOVE_DUPLICATES folders)
  # Widgets is drawn with Gui.
  if(Widgets IN_LIST modules)
    list(APPEND modules Gui)
  endif()
  list(REMOVE_DUPLICATES modules)
  foreach(module IN LISTS L_QT)
    list(APPEND links Qt6::${module})
  endforeach()
  target_link_libraries(${target} PUBLIC ${links})
  set_property(GLOBAL PROPERTY BREVANT_APP_LAYER_FOLDERS_${name} ${folders})
  set_property(GLOBAL PROPERTY BREVANT_APP_LAYER_QT_${name} ${modules})
  set_property(GLOBAL PROPERTY BREVANT_APP_LAYER_TARGET_${name} ${target})

  # The files of the layer's own folders, checked now and again whenever one of them changes.
  set(files)
  foreach(folder IN LISTS L_FOLDERS)
    file(GLOB present CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*.h
         ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*.cpp)
    list(APPEND files ${present})
  endforeach()
  list(SORT files)
  set(rule ${CMAKE_CURRENT_BINARY_DIR}/layers/${name}.cmake)
  file(WRITE ${rule} "set(LAYER ${name})\nset(LAYER_FILES \"${files}\")\n"
       "set(LAYER_FOLDERS \"${folders}\")\nset(LAYER_QT \"${modules}\")\n"
       "set(APP_ROOT \"${CMAKE_CURRENT_SOURCE_DIR}\")\nset(QT_HEADERS \"${QT6_INSTALL_PREFIX}/${QT6_INSTALL_HEADERS}\")\n")
  brevant_check_app_layer(${name} "${files}" "${folders}" "${modules}" ${CMAKE_CURRENT_SOURCE_DIR}
                          "${QT6_INSTALL_PREFIX}/${QT6_INSTALL_HEADERS}")
  set(stamp ${CMAKE_CURRENT_BINARY_DIR}/layers/${name}.checked)
  add_custom_command(OUTPUT ${stamp}
    COMMAND ${CMAKE_COMMAND} -DRULE=${rule} -P ${_BREVANT_APP_LAYERS_SCRIPT}
    COMMAND ${CMAKE_COMMAND} -E touch ${stamp}
    DEPENDS ${files} ${rule}
    COMMENT "Checking the includes of the ${name} layer" VERBATIM)
  add_custom_target(${target}Includes DEPENDS ${stamp})
  add_dependencies(${target} ${target}Includes)
endfunction()

# Fails naming every include in `files` that reaches a folder of BrevantApp/ outside
# `folders` or a Qt module outside `modules`.
function(brevant_check_app_layer name files folders modules app_root qt_headers)
  set(faults)
  list(JOIN folders ", " folders_text)
  list(JOIN modules ", " modules_text)
  foreach(file IN LISTS files)
    file(STRINGS ${file} lines REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]")
    file(RELATIVE_PATH shown ${app_root}/.. ${file})
    foreach(line IN LISTS lines)
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*[<\"]([^>\"]+)[>\"].*$" "\\1" included "${line}")
      if(included MATCHES "^BrevantApp/(.*)$")
        get_filename_component(folder "${CMAKE_MATCH_1}" DIRECTORY)
        if(folder STREQUAL "")
          set(folder ".")
        endif()
        if(NOT folder IN_LIST folders)
          list(APPEND faults "${shown} includes ${included}: the ${name} layer may include from BrevantApp/ only ${folders_text}")
        endif()
      elseif(included MATCHES "^Q")
        set(module)
        if(included MATCHES "^Qt([A-Za-z]+)/")
          set(module ${CMAKE_MATCH_1})
        elseif(included MATCHES "^Qt([A-Za-z]+)$" AND IS_DIRECTORY ${qt_headers}/${included})
          set(module ${CMAKE_MATCH_1})
        else()
          foreach(candidate IN LISTS _BREVANT_QT_MODULES)
            if(EXISTS ${qt_headers}/Qt${candidate}/${included})
              set(module ${candidate})
              break()
            endif()
          endforeach()
        endif()
        if(module AND NOT module IN_LIST modules AND NOT module STREQUAL "Core")
          list(APPEND faults "${shown} includes <${included}> of Qt ${module}: the ${name} layer may use only Qt ${modules_text}")
        endif()
      endif()
    endforeach()
  endforeach()
  if(faults)
    list(JOIN faults "\n  " text)
    message(FATAL_ERROR "Include across a layer border:\n  ${text}")
  endif()
endfunction()

# Run as a script by the build: check one layer with the rule written at configure time.
if(CMAKE_SCRIPT_MODE_FILE AND DEFINED RULE)
  set(_BREVANT_QT_MODULES Core Gui Widgets Network DBus Test)
  include(${RULE})
  brevant_check_app_layer(${LAYER} "${LAYER_FILES}" "${LAYER_FOLDERS}" "${LAYER_QT}" ${APP_ROOT} ${QT_HEADERS})
endif()
