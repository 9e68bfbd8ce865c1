# Benchmarks of this feature.
add_executable(backup_bench backup_bench.cpp synthetic_ledger.cpp synthetic_ledger.h)
target_link_libraries(backup_bench PRIVATE quenvale_services PkgConfig::XLSXWRITER)
target_include_directories(backup_bench PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})

add_executable(xlsx_read_bench xlsx_read_bench.cpp)
target_link_libraries(xlsx_read_bench PRIVATE quenvale_services)

# The copies of the books, and start-up with and without the daily copy.
add_executable(backup_copy_bench backup_copy_bench.cpp synthetic_ledger.cpp synthetic_ledger.h)
target_link_libraries(backup_copy_bench PRIVATE quenvale_screens Qt6::Test)
target_include_directories(backup_copy_bench PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
