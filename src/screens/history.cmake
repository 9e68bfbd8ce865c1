target_sources(quenvale_screens PRIVATE
  close_books.cpp close_books.h
  history_screen.cpp history_screen.h
)
