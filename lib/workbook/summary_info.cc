#include "workbook/summary_info.h"

#include "workbook/byte_buffer.h"

namespace wb {

namespace {

constexpr uint32_t kStreamSize = 4096;
// FMTID_SummaryInformation {F29F85E0-4FF9-1068-AB91-08002B27B3D9}, as stored.
constexpr uint8_t kSummaryFormatId[16] = {0xE0, 0x85, 0x9F, 0xF2, 0xF9, 0x4F, 0x68, 0x10,
                                          0xAB, 0x91, 0x08, 0x00, 0x2B, 0x27, 0xB3, 0xD9};
constexpr uint32_t kPidCodePage = 1, kPidTitle = 2, kPidAuthor = 4, kPidCreated = 12;
constexpr uint16_t kVtI2 = 0x0002, kVtLpstr = 0x001E, kVtFiletime = 0x0040;

void Lpstr(ByteBuffer& o, const std::string& text) {
  o.U16(kVtLpstr);
  o.U16(0);
  o.U32(uint32_t(text.size() + 1));  // with its terminating zero
  o.Append(text);
  o.U8(0);
  while (o.size() % 4) o.U8(0);
}

}  // namespace

DocumentProperties PropertiesOf(const WorkbookData& book, const std::string& author) {
  DocumentProperties p;
  p.author = author;
  p.created = book.created;
  p.code_page = book.code_page;
  for (const std::shared_ptr<SheetData>& sheet : book.sheets) {
    if (sheet->deleted) continue;
    const Cell* top_left = sheet->Find(0, 0);
    if (top_left && top_left->kind == CellKind::kText)
      p.title = std::string(book.texts.Get(top_left->text));
    break;
  }
  return p;
}

std::vector<uint8_t> SummaryInformationStream(const DocumentProperties& properties) {
  // The property set: its size, the count, the (id, offset) pairs, then the values;
  // offsets count from the start of the set.
  ByteBuffer values;
  std::vector<std::pair<uint32_t, uint32_t>> index;
  constexpr uint32_t kCount = 4;
  const uint32_t values_at = 8 + 8 * kCount;
  auto next = [&](uint32_t id) { index.emplace_back(id, values_at + uint32_t(values.size())); };
  next(kPidCodePage);
  values.U16(kVtI2);
  values.U16(0);
  values.U16(uint16_t(properties.code_page));
  values.U16(0);
  next(kPidTitle);
  Lpstr(values, properties.title);
  next(kPidAuthor);
  Lpstr(values, properties.author);
  next(kPidCreated);
  values.U16(kVtFiletime);
  values.U16(0);
  values.U32(uint32_t(properties.created));
  values.U32(uint32_t(properties.created >> 32));

  ByteBuffer o;
  o.U16(0xFFFE);      // byte order
  o.U16(0);           // format version
  o.U32(0x00020006);  // written on Windows 6.2, as the system field is usually filled
  o.Zeros(16);        // class id
  o.U32(1);           // one property set
  o.Append(kSummaryFormatId, sizeof kSummaryFormatId);
  o.U32(48);  // where the set starts
  o.U32(values_at + uint32_t(values.size()));
  o.U32(kCount);
  for (const auto& [id, offset] : index) {
    o.U32(id);
    o.U32(offset);
  }
  o.Append(values.data(), values.size());
  std::vector<uint8_t> stream(o.data(), o.data() + o.size());
  if (stream.size() < kStreamSize) stream.resize(kStreamSize, 0);
  return stream;
}

}  // namespace wb
