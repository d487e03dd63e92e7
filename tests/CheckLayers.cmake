# Fails, naming each file and line, when a file of the core includes what its
# layer may not: model/ nothing from dynamics/, and neither of them a widget
# or GUI header or a file of app/, results/ or cli/.
#   cmake -DSOURCE_DIR=<source tree> -P CheckLayers.cmake
set(crossings "")
file(GLOB model_files ${SOURCE_DIR}/model/*.h ${SOURCE_DIR}/model/*.cpp)
file(GLOB dynamics_files ${SOURCE_DIR}/dynamics/*.h ${SOURCE_DIR}/dynamics/*.cpp)

function(forbid files regex)
  foreach(f ${files})
    file(STRINGS ${f} lines REGEX "${regex}")
    file(RELATIVE_PATH name ${SOURCE_DIR} ${f})
    foreach(line ${lines})
      string(APPEND crossings "  ${name}: ${line}\n")
    endforeach()
  endforeach()
  set(crossings "${crossings}" PARENT_SCOPE)
endfunction()

set(include "^[ \t]*#[ \t]*include[ \t]*[<\"]")
forbid("${model_files}" "${include}([.][.]/)?dynamics/")
forbid("${model_files};${dynamics_files}"
       "${include}(([.][.]/)?(app|results|cli)/|Qt(Widgets|Gui|PrintSupport)|Q(Widget|Dialog|MainWindow|Application|GuiApplication|MessageBox)|qcustomplot)")
if(crossings)
  message(FATAL_ERROR "Includes across the layers:\n${crossings}")
endif()
