# Seams of the reports (report faces, share-or-save).
