target_sources(quenvale_screens PRIVATE
  reports_factory.cpp
  reports_screen.cpp reports_screen.h
  report_icons.cpp report_icons.h
  mode_banner.cpp mode_banner.h
)
