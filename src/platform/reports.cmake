# Seams of the reports (report faces, share-or-save, the print dialog).
target_sources(quenvale_platform PRIVATE
  report_faces.cpp report_faces.h
  share_or_save.cpp share_or_save.h
  print_dialog.cpp print_dialog.h
)
