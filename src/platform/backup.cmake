# Seams of the backups (file dialogs).
