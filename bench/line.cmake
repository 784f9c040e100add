# The fair line: the main window's rounds beside the bus view's over 247
# stations, on a pty against the simulator. Needs pseudo-terminals.
if(UNIX AND TARGET tavrin_sim)
  add_executable(bench_line ${CMAKE_CURRENT_LIST_DIR}/bench_line.cpp)
  target_link_libraries(bench_line PRIVATE bench_qt_main tavrin_exchange tavrin_bus tavrin_platform_fakes tavrin_sim benchmark::benchmark)
endif()
