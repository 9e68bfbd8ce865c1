# Report layout kit and generators.
target_sources(quenvale_services PRIVATE
  pdf_helper.cpp pdf_helper.h
  pdf_paginator.cpp pdf_paginator.h
  pdf_text.cpp pdf_text.h
  report_figures.h
  report_builders.cpp report_builders.h
  report_definitions.cpp report_definitions.h
  report_service.cpp report_service.h
  summary_ledger_report.cpp
  cash_book_report.cpp
  edit_log_report.cpp
  donor_region_report.cpp
  monthly_overview.cpp monthly_overview.h
  amount_in_words.cpp amount_in_words.h
  receipt_report.cpp receipt_report.h
)
