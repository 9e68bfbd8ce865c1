# Benchmarks of this feature.
add_executable(backup_bench backup_bench.cpp synthetic_ledger.cpp synthetic_ledger.h)
target_link_libraries(backup_bench PRIVATE quenvale_core PkgConfig::XLSXWRITER)
target_include_directories(backup_bench PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})

add_executable(xlsx_read_bench xlsx_read_bench.cpp)
target_link_libraries(xlsx_read_bench PRIVATE quenvale_core)
