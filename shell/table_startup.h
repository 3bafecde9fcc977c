// The table start-up of MAIN: PRODUCT.DBF into work area 1 and PRODUCT1.DBF into work
// area 2, each with its three tags rebuilt in the production index, in this order:
// EXCEL1/ID "STR(ID_NR)", EXCEL2/CUSTOMER "LOWER(CUSTOMER) + INVOICE ",
// EXCEL3/PRODUCT "LOWER(PRODUCT)". Tables come from the working directory. Nothing is
// tested here: every failure is raised by the engine and answered by the handler.
// Afterwards work area 2 is current. Closing all work areas is registered as an exit
// procedure, so an early quit leaves no table open.
//
// The tags are defined here once; tests and benchmarks that need the program's tags
// take them from SampleTagRequests or open a table as the start-up does.
#pragma once

#include <string>
#include <vector>

#include "tables/workarea.h"

namespace shell {

// The names of a sample table's three tags, in start-up order.
struct SampleTagNames {
  const char* id;        // "STR(ID_NR)"
  const char* customer;  // "LOWER(CUSTOMER) + INVOICE "
  const char* product;   // "LOWER(PRODUCT)"
};
inline constexpr SampleTagNames kProductTags{"EXCEL1", "EXCEL2", "EXCEL3"};  // PRODUCT.DBF
inline constexpr SampleTagNames kProduct1Tags{"ID", "CUSTOMER", "PRODUCT"};  // PRODUCT1.DBF

// The three tags of a sample table under these names, in start-up order.
std::vector<tables::TagRequest> SampleTagRequests(const SampleTagNames& names);

// Opens `file` into work area `area` (which becomes current) and rebuilds its three
// tags in one pass, as the start-up does for each table; the outcome is not looked at.
void OpenWithSampleTags(int area, const std::string& file, const SampleTagNames& names);

void OpenSampleTables();
void CloseSampleTables();

}  // namespace shell
