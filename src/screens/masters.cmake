target_sources(quenvale_screens PRIVATE
  masters_factory.cpp
  code_list_screen.cpp code_list_screen.h
  masters_await.h
  global_settings_screen.cpp global_settings_screen.h
  manage_account_heads_screen.cpp manage_account_heads_screen.h
  manage_regions_screen.cpp manage_regions_screen.h
  manage_relationships_screen.cpp manage_relationships_screen.h
  organisation_screen.cpp organisation_screen.h
)
