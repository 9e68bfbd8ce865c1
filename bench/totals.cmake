# `quenvale totals` against the sqlite3 tool running the same aggregate.
add_executable(totals_bench totals_bench.cpp spawn_timing.h synthetic_ledger.cpp synthetic_ledger.h)
target_include_directories(totals_bench PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(totals_bench PRIVATE quenvale_services)
target_compile_definitions(totals_bench PRIVATE QUENVALE_BINARY="$<TARGET_FILE:quenvale>")
add_dependencies(totals_bench quenvale)
