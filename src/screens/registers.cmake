target_sources(quenvale_screens PRIVATE
  registers_factory.cpp
  registers_table.cpp registers_table.h
  transactions_table_model.cpp transactions_table_model.h
  transaction_edit_dialog.cpp transaction_edit_dialog.h
  view_transactions_screen.cpp view_transactions_screen.h
  voucher_actions.cpp voucher_actions.h
  donors_table_model.cpp donors_table_model.h
  donor_form_dialog.cpp donor_form_dialog.h
  family_members_section.cpp family_members_section.h
  manage_donors_screen.cpp manage_donors_screen.h
)
