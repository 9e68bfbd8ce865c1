# Backup workbook export, reader and import modes.
target_sources(quenvale_services PRIVATE
  automatic_copies.cpp automatic_copies.h
  backup_copies.cpp backup_copies.h
  backup_sheets.cpp backup_sheets.h
  blocking_wait.h
  backup_imports.cpp backup_imports.h
  backup_progress.h
  excel_service.cpp excel_service.h
  workbook_export.cpp
  import_cells.cpp import_cells.h
  import_checks.cpp import_checks.h
  row_pipe.cpp row_pipe.h
  log_check.cpp log_check.h
  log_sheet.cpp log_sheet.h
  safety_copy.cpp safety_copy.h
  workbook_layout.cpp workbook_layout.h
  xlsx_archive.h
  xlsx_reader.cpp xlsx_reader.h
  xlsx_streams.h
  xml_scanner.cpp xml_scanner.h
)
