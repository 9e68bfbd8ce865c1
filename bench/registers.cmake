# Benchmarks of this feature.
# bench_registers: the transactions browser on 100,000 vouchers: load against the sqlite3 CLI,
# and one keystroke of search (filter + model reset + repaint).
add_executable(bench_registers registers_bench.cpp process_memory.h synthetic_ledger.cpp synthetic_ledger.h)
target_link_libraries(bench_registers PRIVATE quenvale_screens Qt6::Test)
target_include_directories(bench_registers PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
