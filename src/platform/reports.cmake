# Seams of the reports (report faces, share-or-save).
target_sources(quenvale_core PRIVATE
  report_faces.cpp report_faces.h
  share_or_save.cpp share_or_save.h
)
