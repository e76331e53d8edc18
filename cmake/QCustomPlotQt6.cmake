# QCustomPlot's Qt 6 build from Debian (libqcustomplot-dev). Its CMake
# package names the Qt 5 library, so the Qt 6 one is found by name; the
# header is shared, and QCUSTOMPLOT_USE_LIBRARY makes it import the classes.
if(NOT TARGET talvo_qcustomplot)
    find_package(Qt6 REQUIRED COMPONENTS PrintSupport)
    find_path(TALVO_QCUSTOMPLOT_INCLUDE_DIR qcustomplot.h REQUIRED)
    find_library(TALVO_QCUSTOMPLOT_QT6_LIBRARY NAMES QCustomPlotQt6 REQUIRED)
    add_library(talvo_qcustomplot INTERFACE)
    target_include_directories(talvo_qcustomplot SYSTEM INTERFACE ${TALVO_QCUSTOMPLOT_INCLUDE_DIR})
    target_link_libraries(talvo_qcustomplot INTERFACE ${TALVO_QCUSTOMPLOT_QT6_LIBRARY} Qt6::Widgets Qt6::PrintSupport)
    target_compile_definitions(talvo_qcustomplot INTERFACE QCUSTOMPLOT_USE_LIBRARY)
endif()
