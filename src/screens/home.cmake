target_sources(quenvale_screens PRIVATE
  add_head_dialog.cpp add_head_dialog.h
  donor_search_dialog.cpp donor_search_dialog.h
  home_balance_bar.cpp home_balance_bar.h
  home_entry_form.cpp home_entry_form.h
  home_period_bar.cpp home_period_bar.h
  home_style.cpp home_style.h
  home_voucher_table.cpp home_voucher_table.h
  payment_mode_box.cpp payment_mode_box.h
)
