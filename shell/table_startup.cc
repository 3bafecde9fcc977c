#include "shell/table_startup.h"

#include "runtime/quit.h"

namespace shell {

std::vector<tables::TagRequest> SampleTagRequests(const SampleTagNames& names) {
  return {
      {"", names.id, "STR(ID_NR)", tables::KeyStr("ID_NR")},
      {"", names.customer, "LOWER(CUSTOMER) + INVOICE ",
       tables::KeyConcat({tables::KeyLower("CUSTOMER"), tables::KeyField("INVOICE")})},
      {"", names.product, "LOWER(PRODUCT)", tables::KeyLower("PRODUCT")},
  };
}

void OpenWithSampleTags(int area, const std::string& file, const SampleTagNames& names) {
  tables::SelectArea(area);
  tables::OpenOptions open;
  open.file = file;
  open.tags_follow = true;
  tables::OpenTable(open);  // the outcome is not looked at: an empty area raises below
  // The three tags as three successive creations would leave them, built in one pass.
  tables::CreateOrders(SampleTagRequests(names));
}

void OpenSampleTables() {
  static bool registered = false;
  if (!registered) {
    xb::AddExitProcedure([] { tables::CloseAll(); });
    registered = true;
  }
  OpenWithSampleTags(1, "PRODUCT.DBF", kProductTags);
  OpenWithSampleTags(2, "PRODUCT1.DBF", kProduct1Tags);
}

void CloseSampleTables() {
  tables::CloseAll();
}

}  // namespace shell
