target_sources(quenvale_ui PRIVATE
  reports_factory.cpp
  reports_screen.cpp reports_screen.h
  report_icons.cpp report_icons.h
  mode_banner.cpp mode_banner.h
  desktop_share_or_save.cpp desktop_share_or_save.h
  report_preview_page.cpp report_preview_page.h
  report_printing.cpp report_printing.h
  qt_print_dialog.cpp qt_print_dialog.h
)
# The preview shows and prints the finished PDF.
target_link_libraries(quenvale_ui PUBLIC Qt6::Pdf Qt6::PdfWidgets Qt6::PrintSupport)
