# Benchmarks of this feature.
add_executable(report_bench report_bench.cpp synthetic_ledger.cpp synthetic_ledger.h)
target_include_directories(report_bench PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(report_bench PRIVATE quenvale_services)

# The preview of a long report: time to the first page and memory while scrolling.
add_executable(preview_bench preview_bench.cpp synthetic_ledger.cpp synthetic_ledger.h)
target_include_directories(preview_bench PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(preview_bench PRIVATE quenvale_screens)

# The reports that print sums, as whole processes, against the sqlite3 tool running their aggregates.
add_executable(aggregates_bench aggregates_bench.cpp spawn_timing.h synthetic_ledger.cpp synthetic_ledger.h)
target_include_directories(aggregates_bench PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(aggregates_bench PRIVATE quenvale_services)
target_compile_definitions(aggregates_bench PRIVATE QUENVALE_BINARY="$<TARGET_FILE:quenvale>")
add_dependencies(aggregates_bench quenvale)
