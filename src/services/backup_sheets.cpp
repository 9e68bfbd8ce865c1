#include "services/backup_sheets.h"

#include <algorithm>

namespace backup_sheets {

const std::vector<Sheet>& all()
{
    static const std::vector<Sheet> sheets = {
        {"AccountHeads",
         "account_heads",
         "",
         {{"id", Kind::Text}, {"head_name", Kind::Text}, {"category", Kind::Text}, {"sequence", Kind::Whole}}},
        {"Regions", "regions", "", {{"id", Kind::Text}, {"region_name", Kind::Text}, {"region_code", Kind::Text}}},
        {"Relationships",
         "relationships",
         "",
         {{"id", Kind::Text}, {"relation_code", Kind::Text}, {"relation", Kind::Text}}},
        {"Donors",
         "donors",
         "",
         {{"id", Kind::Text},
          {"donor_code", Kind::Whole},
          {"donor_name", Kind::Text},
          {"donor_family_name", Kind::Text},
          {"phone_number", Kind::Text},
          {"email", Kind::Text},
          {"address", Kind::Text},
          {"region_code", Kind::Text},
          {"family_photo_path", Kind::Text}}},
        {"DonorFamilies",
         "donor_families",
         "",
         {{"id", Kind::Text},
          {"donor_id", Kind::Text},
          {"family_member_code", Kind::Whole},
          {"family_member_name", Kind::Text},
          {"date_of_birth", Kind::Text},
          {"phone_number", Kind::Text},
          {"relation_code", Kind::Text}}},
        {"Transactions",
         "transactions",
         "ORDER BY transaction_date ASC, rowid ASC",
         {{"id", Kind::Text},
          {"head_id", Kind::Text},
          {"amount", Kind::Real},
          {"transaction_date", Kind::Text},
          {"voucher_no", Kind::Text},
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
