# Backup workbook export, reader and import modes.
