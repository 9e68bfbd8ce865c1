#include "services/backup_sheets.h"

#include <algorithm>

namespace backup_sheets {

const std::vector<Sheet>& all()
{
    static const std::vector<Sheet> sheets = {
        {"AccountHeads",
         "account_heads",
         "",
         {{"id", Kind::Text, Need::ForMerge},
          {"head_name", Kind::Text, Need::Always},
          {"category", Kind::Text, Need::ForMerge},
          {"sequence", Kind::Whole}}},
        {"Regions",
         "regions",
         "",
         {{"id", Kind::Text, Need::ForMerge},
          {"region_name", Kind::Text, Need::Always},
          {"region_code", Kind::Text, Need::Always}}},
        {"Relationships",
         "relationships",
         "",
         {{"id", Kind::Text, Need::ForMerge},
          {"relation_code", Kind::Text, Need::Always},
          {"relation", Kind::Text, Need::Always}}},
        {"Donors",
         "donors",
         "",
         {{"id", Kind::Text, Need::ForMerge},
          {"donor_code", Kind::Whole, Need::Always},
          {"donor_name", Kind::Text, Need::Always},
          {"donor_family_name", Kind::Text},
          {"phone_number", Kind::Text},
          {"email", Kind::Text},
          {"address", Kind::Text},
          {"region_code", Kind::Text},
          {"family_photo_path", Kind::Text}}},
        {"DonorFamilies",
         "donor_families",
         "",
         {{"id", Kind::Text, Need::ForMerge},
          {"donor_id", Kind::Text, Need::Always},
          {"family_member_code", Kind::Whole, Need::Always},
          {"family_member_name", Kind::Text, Need::Always},
          {"date_of_birth", Kind::Text},
          {"phone_number", Kind::Text},
          {"relation_code", Kind::Text}}},
        {"Transactions",
         "transactions",
         "ORDER BY transaction_date ASC, rowid ASC",
         {{"id", Kind::Text, Need::ForMerge},
          {"head_id", Kind::Text, Need::Always},
          {"amount", Kind::Real, Need::Always},
          {"transaction_date", Kind::Text, Need::Always},
          {"voucher_no", Kind::Text, Need::ForMerge},
          {"member_id", Kind::Text},
          {"description", Kind::Text},
          {"remarks", Kind::Text},
          {"pre_digitization_ref", Kind::Whole}}},
    };
    return sheets;
}

int widest()
{
    size_t n = 0;
    for (const Sheet& sheet : all())
        n = std::max(n, sheet.columns.size());
    return int(n);
}

} // namespace backup_sheets
