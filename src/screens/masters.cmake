target_sources(quenvale_ui PRIVATE
  masters_factory.cpp
  code_list_screen.cpp code_list_screen.h
  masters_await.h
  global_settings_screen.cpp global_settings_screen.h
  manage_account_heads_screen.cpp manage_account_heads_screen.h
  manage_regions_screen.cpp manage_regions_screen.h
  manage_relationships_screen.cpp manage_relationships_screen.h
  ${CMAKE_CURRENT_SOURCE_DIR}/../widgets/badge_delegate.cpp ${CMAKE_CURRENT_SOURCE_DIR}/../widgets/badge_delegate.h
  ${CMAKE_CURRENT_SOURCE_DIR}/../widgets/flex_table_view.cpp ${CMAKE_CURRENT_SOURCE_DIR}/../widgets/flex_table_view.h
  ${CMAKE_CURRENT_SOURCE_DIR}/../widgets/form_dialog.cpp ${CMAKE_CURRENT_SOURCE_DIR}/../widgets/form_dialog.h
  ${CMAKE_CURRENT_SOURCE_DIR}/../widgets/glyph_icons.cpp ${CMAKE_CURRENT_SOURCE_DIR}/../widgets/glyph_icons.h
  ${CMAKE_CURRENT_SOURCE_DIR}/../widgets/row_actions_delegate.cpp ${CMAKE_CURRENT_SOURCE_DIR}/../widgets/row_actions_delegate.h
)
