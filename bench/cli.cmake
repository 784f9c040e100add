# Requests per second of the command line against the simulator on a pty,
# beside a bare libmodbus loop and mbpoll against the same simulator. Needs
# pseudo-terminals.
if(UNIX AND TARGET tavrin_sim)
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(BENCH_MODBUS REQUIRED IMPORTED_TARGET libmodbus)
  add_executable(bench_cli ${CMAKE_CURRENT_LIST_DIR}/bench_cli.cpp)
  target_link_libraries(bench_cli PRIVATE bench_qt_main tavrin_cli tavrin_sim benchmark::benchmark PkgConfig::BENCH_MODBUS)
  target_compile_definitions(bench_cli PRIVATE TAVRIN_CLI_PATH="$<TARGET_FILE:tavrin-cli>")
  add_dependencies(bench_cli tavrin-cli)
endif()
