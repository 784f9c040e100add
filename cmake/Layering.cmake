# The folder rules of ARCHITECTURE.md, checked against every #include "folder/..."
# of the tool's sources. Fails, naming each offending include, when a folder
# includes one it may not use, or when two units (a header and its source)
# include each other. tests/, bench/ and fuzz/ may use anything and are not read.
#
# include(cmake/Layering.cmake) adds the target `layering` to every build, run
# again whenever a source changes; alone it runs as
#   cmake -DSOURCE_DIR=<repository root> [-DEXCEPTIONS=...] -P cmake/Layering.cmake

# What each folder of the tool may include besides itself.
set(tavrin_allowed_platform "")
set(tavrin_allowed_serial platform)
set(tavrin_allowed_modbus serial platform)
set(tavrin_allowed_device modbus serial platform)
set(tavrin_allowed_detect device modbus serial platform)
set(tavrin_allowed_log device modbus platform)
set(tavrin_allowed_config device modbus serial platform)
set(tavrin_allowed_commission config device modbus serial platform log)
set(tavrin_allowed_bus config device modbus platform log)
set(tavrin_allowed_app bus config commission detect device modbus serial platform log sim
    app/main app/exchange app/busview app/commission app/configfiles app/registers app/trend app/monitor app/look
    app/start)
# The window's rooms: each may use the tool's folders below it and the rooms named here.
set(tavrin_app_lower bus config commission detect device modbus serial platform log)
set(tavrin_allowed_app/look platform)
set(tavrin_allowed_app/monitor modbus platform app/look)
set(tavrin_allowed_app/trend device platform app/look)
set(tavrin_allowed_app/exchange bus config detect device modbus serial platform log)
set(tavrin_allowed_app/configfiles ${tavrin_app_lower} app/exchange app/look)
set(tavrin_allowed_app/busview ${tavrin_app_lower} app/exchange app/trend app/look)
set(tavrin_allowed_app/commission ${tavrin_app_lower} app/exchange app/look)
set(tavrin_allowed_app/registers ${tavrin_app_lower} app/exchange app/look)
set(tavrin_allowed_app/main ${tavrin_app_lower} app/exchange app/busview app/commission app/configfiles
    app/registers app/trend app/monitor app/look)
set(tavrin_allowed_app/start ${tavrin_app_lower} sim app/main app/exchange app/busview app/commission
    app/configfiles app/registers app/trend app/monitor app/look)
set(tavrin_app_rooms main exchange busview commission configfiles registers trend monitor look start)
set(tavrin_allowed_cli bus config commission detect device modbus serial platform log sim)
# The simulator is an independent implementation of the module: only the pure codec.
set(tavrin_allowed_sim "")
set(tavrin_allowed_files_sim modbus/Codec.h)

set(tavrin_layer_folders platform serial modbus device detect log config commission bus app cli sim)
set(tavrin_layer_outside tests bench fuzz)

if(NOT CMAKE_SCRIPT_MODE_FILE)
  set(tavrin_layer_globs "")
  foreach(folder IN LISTS tavrin_layer_folders)
    foreach(ext h hpp c cc cpp)
      list(APPEND tavrin_layer_globs "${PROJECT_SOURCE_DIR}/${folder}/*.${ext}")
    endforeach()
  endforeach()
  file(GLOB_RECURSE tavrin_layer_sources CONFIGURE_DEPENDS ${tavrin_layer_globs})
  set(tavrin_layer_stamp "${PROJECT_BINARY_DIR}/layering.stamp")
  add_custom_command(OUTPUT "${tavrin_layer_stamp}"
    COMMAND "${CMAKE_COMMAND}" "-DSOURCE_DIR=${PROJECT_SOURCE_DIR}" -P "${CMAKE_CURRENT_LIST_FILE}"
    COMMAND "${CMAKE_COMMAND}" -E touch "${tavrin_layer_stamp}"
    DEPENDS "${CMAKE_CURRENT_LIST_FILE}" ${tavrin_layer_sources}
    COMMENT "Checking which folder includes which (ARCHITECTURE.md)"
    VERBATIM)
  add_custom_target(layering ALL DEPENDS "${tavrin_layer_stamp}")

  # Everything below the windows, the window's exchange and the trend's data,
  # and the command line stay off the widget and GUI libraries: checked on
  # the link graph once every target exists. The certificate's PDF
  # (tavrin_certificate) is the one gate to Qt Gui below the windows: a library
  # reaching Qt Gui through it passes, and it may reach Qt Gui itself, never Widgets.
  set(tavrin_gui_gates tavrin_certificate)
  function(tavrin_forbid_widgets)
    set(gui_allowed OFF)
    if(ARGV0 STREQUAL "GUI_ALLOWED")
      set(gui_allowed ON)
      list(POP_FRONT ARGN)
    endif()
    foreach(start IN LISTS ARGN)
      if(NOT TARGET ${start})
        continue()
      endif()
      set(queue ${start})
      set(seen ${start})
      set(via_${start} ${start})
      while(queue)
        list(POP_FRONT queue current)
        get_target_property(imported ${current} IMPORTED)
        get_target_property(type ${current} TYPE)
        set(deps "")
        if(NOT imported AND NOT type STREQUAL "INTERFACE_LIBRARY")
          get_target_property(direct ${current} LINK_LIBRARIES)
          if(direct)
            list(APPEND deps ${direct})
          endif()
        endif()
        get_target_property(iface ${current} INTERFACE_LINK_LIBRARIES)
        if(iface)
          list(APPEND deps ${iface})
        endif()
        foreach(dep IN LISTS deps)
          string(REGEX REPLACE "^\\$<LINK_ONLY:([^>]+)>$" "\\1" dep "${dep}")
          if(dep MATCHES "^Qt6?::Widgets$" OR (dep MATCHES "^Qt6?::Gui$" AND NOT gui_allowed))
            message(FATAL_ERROR "${start} links ${dep} through ${via_${current}}: "
                                "only app/ may use the widget libraries (ARCHITECTURE.md)")
          endif()
          if(dep IN_LIST tavrin_gui_gates AND NOT gui_allowed)
            continue()  # checked on its own, Gui allowed
          endif()
          if(dep MATCHES "\\$<" OR NOT TARGET ${dep} OR dep IN_LIST seen)
            continue()
          endif()
          list(APPEND seen ${dep})
          list(APPEND queue ${dep})
          set(via_${dep} "${via_${current}} -> ${dep}")
        endforeach()
      endwhile()
    endforeach()
  endfunction()
  cmake_language(DEFER DIRECTORY "${PROJECT_SOURCE_DIR}" CALL tavrin_forbid_widgets
    tavrin_platform tavrin_platform_fakes tavrin_serial tavrin_serial_fakes tavrin_modbus tavrin_device
    tavrin_detect tavrin_log tavrin_config tavrin_commission tavrin_bus tavrin_exchange tavrin_trend_data tavrin_cli
    tavrin-cli tavrin_sim tavrin-sim)
  cmake_language(DEFER DIRECTORY "${PROJECT_SOURCE_DIR}" CALL tavrin_forbid_widgets GUI_ALLOWED ${tavrin_gui_gates})
  return()
endif()

cmake_minimum_required(VERSION 3.25)

# Pairs of units known to include each other, "a<->b" with a before b in name
# order, each to be removed when the pair is parted (the check fails on a stale one).
if(NOT DEFINED EXCEPTIONS)
  set(EXCEPTIONS "")
endif()

if(NOT SOURCE_DIR)
  message(FATAL_ERROR "Layering.cmake: pass -DSOURCE_DIR=<repository root>")
endif()

set(errors "")
set(edges "")
foreach(folder IN LISTS tavrin_layer_folders)
  if(NOT IS_DIRECTORY "${SOURCE_DIR}/${folder}")
    continue()
  endif()
  file(GLOB_RECURSE files RELATIVE "${SOURCE_DIR}"
       "${SOURCE_DIR}/${folder}/*.h" "${SOURCE_DIR}/${folder}/*.hpp"
       "${SOURCE_DIR}/${folder}/*.cpp" "${SOURCE_DIR}/${folder}/*.cc" "${SOURCE_DIR}/${folder}/*.c")
  list(SORT files)
  foreach(file IN LISTS files)
    set(from "${folder}")
    if(file MATCHES "^app/([^/]+)/" AND CMAKE_MATCH_1 IN_LIST tavrin_app_rooms)
      set(from "app/${CMAKE_MATCH_1}")
    endif()
    string(REGEX REPLACE "\\.[^./]+$" "" unit "${file}")
    file(STRINGS "${SOURCE_DIR}/${file}" lines ENCODING UTF-8 REGEX "^[ \t]*#[ \t]*include[ \t]*\"[^\"]+/")
    foreach(line IN LISTS lines)
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\".*$" "\\1" included "${line}")
      string(REGEX REPLACE "/.*$" "" target "${included}")
      if(NOT target IN_LIST tavrin_layer_folders AND NOT target IN_LIST tavrin_layer_outside)
        continue()  # a system or third-party header written with a slash
      endif()
      if(included MATCHES "^app/([^/]+)/" AND CMAKE_MATCH_1 IN_LIST tavrin_app_rooms)
        set(target "app/${CMAKE_MATCH_1}")
      endif()
      if(NOT target STREQUAL from)
        if(NOT (target IN_LIST tavrin_allowed_${from} OR included IN_LIST tavrin_allowed_files_${from}))
          string(JOIN " " may "${tavrin_allowed_${from}}" "${tavrin_allowed_files_${from}}")
          string(REPLACE ";" " " may "${may}")
          string(STRIP "${may}" may)
          if(may STREQUAL "")
            set(may "nothing of the tool")
          endif()
          list(APPEND errors "${file}: #include \"${included}\": ${from}/ may not use ${target}/ (it may use: ${may})")
        endif()
      endif()
      string(REGEX REPLACE "\\.[^./]+$" "" other "${included}")
      if(NOT other STREQUAL unit)
        list(APPEND edges "${unit}>${other}")
        string(MAKE_C_IDENTIFIER "${unit}>${other}" id)
        set(via_${id} "${file} includes \"${included}\"")
      endif()
    endforeach()
  endforeach()
endforeach()

list(REMOVE_DUPLICATES edges)
set(seen_pairs "")
foreach(edge IN LISTS edges)
  string(REPLACE ">" ";" ends "${edge}")
  list(GET ends 0 a)
  list(GET ends 1 b)
  if("${b}>${a}" IN_LIST edges)
    if(a STRLESS b)
      set(pair "${a}<->${b}")
    else()
      set(pair "${b}<->${a}")
    endif()
    if(pair IN_LIST seen_pairs)
      continue()
    endif()
    list(APPEND seen_pairs "${pair}")
    if(NOT pair IN_LIST EXCEPTIONS)
      string(MAKE_C_IDENTIFIER "${a}>${b}" ab)
      string(MAKE_C_IDENTIFIER "${b}>${a}" ba)
      list(APPEND errors "${a} and ${b} include each other: ${via_${ab}}, and ${via_${ba}}")
    endif()
  endif()
endforeach()
foreach(pair IN LISTS EXCEPTIONS)
  if(NOT pair IN_LIST seen_pairs)
    list(APPEND errors "${pair} no longer include each other: remove the pair from EXCEPTIONS in cmake/Layering.cmake")
  endif()
endforeach()

if(errors)
  list(LENGTH errors count)
  list(JOIN errors "\n  " text)
  message(FATAL_ERROR "Layering (ARCHITECTURE.md): ${count} fault(s)\n  ${text}")
endif()
