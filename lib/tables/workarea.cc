// Work-area selection, navigation, field access and the queries of the error report.
#include "tables/workarea.h"

#include <cstring>

#include "tables/area.h"
#include "tables/memo_file.h"

namespace tables {
namespace {

// Area numbers are 1-based, from 1 through kMaxAreas; 0 and negative numbers are rejected.
bool ValidArea(int n) {
  return n >= 1 && n <= kMaxAreas;
}

// The area for a command: raises on an empty area and answers false then.
Area* ForCommand(const char* operation) {
  Area& a = Current();
  if (a.open) return &a;
  RaiseEmptyArea(operation);
  return nullptr;
}

// Gives nullptr for an out-of-range or closed area. The per-area queries below go through it, so
// asking about an empty area returns defaults instead of raising.
const Area* Named(int n) {
  return ValidArea(n) && AreaAt(n).open ? &AreaAt(n) : nullptr;
}

// Lengths must match first, so a trailing blank makes names differ; FieldPosition trims blanks
// before it calls this.
bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::toupper(static_cast<unsigned char>(a[i])) !=
        std::toupper(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

// The current record's bytes; nullptr at end of table and for a record the file no
// longer holds completely (it shrank under us): its fields are then empty.
const uint8_t* CurrentRecord(const Area& a) {
  return a.eof() ? nullptr : a.record(a.recno());
}

// `position` is 1-based and the caller must already have checked it. At end of table the result is
// the field's empty value, and a set null bit gives nil. V and Q fields are decoded with their
// stored length.
xb::Value ReadField(Area& a, int position) {
  const FieldInfo& f = a.header.fields[size_t(position - 1)];
  const uint8_t* record = CurrentRecord(a);
  if (!record) return EmptyValue(f);
  if (a.header.IsNull(f, record)) return xb::Value();
  const uint8_t* raw = record + f.offset;
  bool binary = a.header.binary_memo_pointers();
  if (!IsMemoType(f.type)) return DecodeField(f, raw, binary, a.header.StoredLength(f, record));
  const uint32_t block = MemoBlock(f, raw, binary);
  std::string text;
  bool again = false;
  // The first attempt reads the memo through the cache as it is. `again` turns every later attempt
  // into a fresh read: the cache is dropped and the block size is re-read from the header. The
  // file size is taken on each attempt so the cache can grow to cover it. When every attempt
  // fails, the field reads as empty memo text.
  const bool read = RetryWhileCorrupt(a.memo_path, "FIELDGET", [&] {
    if (again) {
      // A retry reads the file again: another program may have mended it meanwhile. A
      // header still too short keeps the block size; the read below then says so.
      a.memo_cache.Invalidate();
      uint8_t head[fpt_layout::kHeaderPrefix];
      (void)CheckMemoHeader(head, a.memo_file->ReadAt(0, head, sizeof head), a.memo_block_size);
    }
    again = true;
    const int64_t memo_size = a.memo_file->Size();
    a.memo_cache.Grow(memo_size);
    return ReadMemo(a.memo_cache, memo_size, a.memo_block_size, block, text);
  });
  return xb::Value::Memo(read ? std::move(text) : std::string());
}

}  // namespace

// A number out of range raises a bound error that carries the number, and the current area stays
// as it was.
void SelectArea(int area) {
  if (!ValidArea(area)) {
    xb::Error e = xb::Error::Generic(xb::kErrBound, "DBCMD", kEmptyAreaSubCode);
    e.operation = "SELECT";
    e.args = xb::Value::FromArray({xb::Value::Number(area)});
    e.can_default = true;
    xb::Raise(e);
    return;
  }
  SetCurrentNumber(area);
}

int CurrentArea() {
  return CurrentNumber();
}
bool IsOpen() {
  return Current().open;
}
bool IsOpen(int area) {
  return Named(area) != nullptr;
}
std::string Alias() {
  return Current().alias;
}
std::string Alias(int area) {
  return Named(area) ? AreaAt(area).alias : std::string();
}
std::string TableFileName() {
  return Current().open ? Current().path : std::string();
}

// Areas are scanned from 1 upward and the first open area whose alias matches without regard to
// case wins; 0 means none does.
int AreaOfAlias(const std::string& alias) {
  for (int n = 1; n <= kMaxAreas; ++n)
    if (AreaAt(n).open && SameName(AreaAt(n).alias, alias)) return n;
  return 0;
}

// ---- Orders -------------------------------------------------------------------------

void SetOrder(int order) {
  Area* a = ForCommand("SETORDER");
  if (!a) return;
  // The record number and end-of-table state are taken before the switch, because `pos` counts
  // within the controlling order and means another record in the new one.
  uint32_t recno = a->recno();
  bool at_end = a->eof();
  // Any order number out of range selects the record order (0).
  a->order = (order >= 1 && order <= int(a->orders.size())) ? order : 0;
  a->pos = at_end ? a->count() : a->PositionOfRecno(recno);
  // If the record's position is past the new order's size, the order does not hold that record, so
  // the area moves to end of table.
  if (a->order && a->pos >= a->orders[size_t(a->order - 1)].recnos.size()) a->pos = a->count();
}

int CurrentOrder() {
  return Current().open ? Current().order : 0;
}
int OrderCount() {
  return Current().open ? int(Current().orders.size()) : 0;
}

// ---- Navigation ---------------------------------------------------------------------

namespace {
// Records visible in the controlling order (a condition or unique tag may hold fewer).
uint32_t SequenceSize(const Area& a) {
  return a.order ? uint32_t(a.orders[size_t(a.order - 1)].recnos.size()) : a.count();
}
// Moves to a position; positions at or past the sequence end mean end of table.
void Place(Area& a, uint32_t position) {
  // End of table is always kept as pos == count(), even in an order that holds fewer records. For
  // example, with 100 records and an order of 60, Place(60) sets pos to 100.
  a.pos = position < SequenceSize(a) ? position : a.count();
}
// A walk forward reads the record after the current one next: its bytes are asked for
// early, while the caller works on this one. A number the order would have to read from
// its file is not asked for (only the walk itself reads it).
void AnnounceNext(const Area& a) {
  const uint32_t next = a.pos + 1;
  if (a.eof() || next >= SequenceSize(a)) return;
  // In record order, position p holds record p+1. Held gives 0 when the number is not at hand, and
  // then nothing is prefetched.
  const uint32_t recno = a.order ? a.orders[size_t(a.order - 1)].recnos.Held(next) : next + 1;
  if (recno != 0 && recno <= a.count()) a.PrefetchRecord(recno);
}
}  // namespace

void Refresh() {
  if (Current().open) RefreshArea(Current());
}

void GoTop() {
  if (Area* a = ForCommand("GOTOP")) {
    // The area is refreshed first, so records another program appended are counted.
    RefreshArea(*a);
    Place(*a, 0);
    a->bof = SequenceSize(*a) == 0;
  }
}

void GoBottom() {
  if (Area* a = ForCommand("GOBOTTOM")) {
    RefreshArea(*a);
    uint32_t n = SequenceSize(*a);
    // With an empty sequence, Place(0) lands at end of table and bof is set.
    Place(*a, n ? n - 1 : 0);
    a->bof = n == 0;
  }
}

long Skip(long n) {
  Area* a = ForCommand("SKIP");
  if (!a) return 0;
  const long size = long(SequenceSize(*a));
  a->bof = size == 0;
  if (size == 0 || n == 0) return 0;
  // From end of table the walk counts from `size`, so Skip(-1) reaches the last record.
  long here = a->eof() ? size : long(a->pos);
  if (n > 0) {
    if (here >= size) return 0;
    long target = here + n;
    // A step past the end stops at end of table and returns the steps actually made. For example,
    // with size 10 and here 7, Skip(5) returns 2.
    if (target >= size) {
      Place(*a, uint32_t(size));
      return size - 1 - here;
    }
    Place(*a, uint32_t(target));
    // Only single forward steps in an order feed the look-ahead walk. The layout uses the current
    // count, so a table that has grown makes Step start a new walk.
    if (n == 1 && a->order && !a->eof()) {
      const Area& area = *a;
      const WalkAhead::Layout layout{int64_t(area.header.header_length), area.header.record_length,
                                     area.count()};
      // The walk's hints choose which pages the cache keeps; records all in the mapped
      // view are read from no page.
      if (layout.header_length + int64_t(layout.record_count) * layout.record_length >
          area.table_cache.mapped_bytes()) {
        area.walk.Step(area.orders[size_t(area.order - 1)].recnos, area.pos, layout,
                       area.table_cache);
      } else if (area.walk.active()) {
        area.walk.Stop(area.table_cache);
      }
    }
    AnnounceNext(*a);
    return n;
  }
  long target = here + n;
  // A step before the top stays on the first position with bof set and returns the steps made. For
  // example, from here 3, Skip(-5) returns -3.
  if (target < 0) {
    Place(*a, 0);
    a->bof = true;
    return -here;
  }
  Place(*a, uint32_t(target));
  return n;
}

bool Bof() {
  return Current().open ? Current().bof : true;
}
bool Eof() {
  return Current().open ? Current().eof() : true;
}
long RecNo() {
  return Current().open ? long(Current().recno()) : 0;
}
long RecCount() {
  return Current().open ? long(Current().count()) : 0;
}

void GoTo(long recno) {
  Area* a = ForCommand("GOTO");
  if (!a) return;
  a->bof = false;
  // A record number out of range goes to end of table without raising.
  if (recno < 1 || recno > long(a->count())) {
    a->pos = a->count();
    return;
  }
  Place(*a, a->PositionOfRecno(uint32_t(recno)));
}

long KeyPosition() {
  const Area& a = Current();
  // The position is 1-based within the controlling order; 0 at end of table.
  return a.open && !a.eof() ? long(a.pos) + 1 : 0;
}

long KeyCount() {
  return Current().open ? long(SequenceSize(Current())) : 0;
}

void GoToKeyPosition(long position) {
  Area* a = ForCommand("GOTOKEY");
  if (!a) return;
  long size = long(SequenceSize(*a));
  a->bof = size == 0;
  if (size == 0) return;
  // Positions are clamped to the sequence: with size 10, a request for 0 goes to 1 and a request
  // for 15 goes to 10.
  if (position < 1) position = 1;
  if (position > size) position = size;
  Place(*a, uint32_t(position - 1));
}

bool Deleted() {
  const Area& a = Current();
  const uint8_t* record = a.open ? CurrentRecord(a) : nullptr;
  // A record whose first byte is '*' is deleted; at end of table nothing is deleted.
  return record && record[0] == '*';
}

// ---- Fields -------------------------------------------------------------------------

int FieldCount() {
  return Current().open ? int(Current().header.fields.size()) : 0;
}

namespace {
const FieldInfo* FieldAt(int position) {
  const Area& a = Current();
  if (!a.open || position < 1 || position > int(a.header.fields.size())) return nullptr;
  return &a.header.fields[size_t(position - 1)];
}
}  // namespace

std::string FieldName(int position) {
  const FieldInfo* f = FieldAt(position);
  return f ? f->name : std::string();
}
char FieldType(int position) {
  const FieldInfo* f = FieldAt(position);
  return f ? f->type : ' ';
}
int FieldWidth(int position) {
  const FieldInfo* f = FieldAt(position);
  return f ? f->width : 0;
}
int FieldDecimals(int position) {
  const FieldInfo* f = FieldAt(position);
  return f ? f->decimals : 0;
}

int FieldPosition(std::string_view name) {
  const Area& a = Current();
  if (!a.open) return 0;
  // Names are stored in upper case, and callers mostly ask that way: exact match first.
  for (size_t i = 0; i < a.header.fields.size(); ++i)
    if (a.header.fields[i].name == name) return int(i) + 1;
  // A trailing blank is trimmed for the second pass, so "name  " finds NAME.
  std::string_view want = name;
  while (!want.empty() && want.back() == ' ') want.remove_suffix(1);
  for (size_t i = 0; i < a.header.fields.size(); ++i)
    if (SameName(a.header.fields[i].name, want)) return int(i) + 1;
  return 0;
}

bool FieldChars(int position, std::string_view* out) {
  const Area& a = Current();
  if (!a.open || position < 1 || position > int(a.header.fields.size())) return false;
  const FieldInfo& f = a.header.fields[size_t(position - 1)];
  if (f.type != 'C') return false;
  if (const uint8_t* record = CurrentRecord(a)) {
    *out = std::string_view(reinterpret_cast<const char*>(record + f.offset), size_t(f.width));
  } else {
    // The blank buffer is built once and never freed, so a view handed out at end of table stays
    // valid.
    static const std::string* const blanks = new std::string(65535, ' ');
    *out = std::string_view(*blanks).substr(0, size_t(f.width));
  }
  return true;
}

bool FieldNumberChars(int position, std::string_view* out) {
  const Area& a = Current();
  if (!a.open || position < 1 || position > int(a.header.fields.size())) return false;
  const FieldInfo& f = a.header.fields[size_t(position - 1)];
  if (f.type != 'N' && f.type != 'F') return false;
  const uint8_t* record = CurrentRecord(a);
  // A null field or end of table answers false, like a field of another type, so the caller has to
  // take the decoded value instead.
  if (!record || a.header.IsNull(f, record)) return false;
  *out = std::string_view(reinterpret_cast<const char*>(record + f.offset), size_t(f.width));
  return true;
}

xb::Value FieldValue(int position) {
  Area& a = Current();
  if (!a.open) {
    RaiseEmptyArea("FIELDGET");
    return xb::Value();
  }
  if (position < 1 || position > int(a.header.fields.size())) {
    xb::Error e = xb::Error::Generic(xb::kErrBound, kDriverName, kFieldPositionSubCode);
    e.operation = "FIELDGET";
    e.args = xb::Value::FromArray({xb::Value::Number(position)});
    e.can_default = true;
    // A position out of range raises a bound error that carries the position and returns nil if
    // the handler lets it go on.
    RaiseIn("FIELDGET", e);
    return xb::Value();
  }
  return ReadField(a, position);
}

xb::Value FieldValue(const std::string& name) {
  int position = FieldPosition(name);
  if (position) return ReadField(Current(), position);
  // An unknown name raises a no-variable error; the handler may give a default but not a
  // substitute.
  xb::Error e = xb::Error::Generic(xb::kErrNoVar, "BASE", kFieldSubCode);
  e.operation = name;
  e.can_default = true;
  e.can_substitute = false;
  RaiseIn("FIELDGET", e);
  return xb::Value();
}

xb::Value FieldValueIn(const std::string& alias, const std::string& name) {
  int area = AreaOfAlias(alias);
  if (!area) {
    xb::Error e = xb::Error::Generic(xb::kErrNoAlias, "BASE", kAliasSubCode);
    e.operation = alias;
    e.can_default = true;
    xb::Raise(e);
    return xb::Value();
  }
  // The alias's area is made current only for the read and the previous area is restored
  // afterwards.
  int saved = CurrentNumber();
  SetCurrentNumber(area);
  xb::Value v = FieldValue(name);
  SetCurrentNumber(saved);
  return v;
}

int CodePage() {
  return Current().open ? CodePageOfMark(Current().header.code_page_mark) : 0;
}
int CodePage(int area) {
  const Area* a = Named(area);
  return a ? CodePageOfMark(a->header.code_page_mark) : 0;
}

// ---- Queries of the error report ----------------------------------------------------

std::string DriverName(int area) {
  return Named(area) ? kDriverName : "";
}
long RecNo(int area) {
  return Named(area) ? long(AreaAt(area).recno()) : 0;
}
long RecCount(int area) {
  return Named(area) ? long(AreaAt(area).count()) : 0;
}
bool Bof(int area) {
  return Named(area) ? AreaAt(area).bof : true;
}
bool Eof(int area) {
  return Named(area) ? AreaAt(area).eof() : true;
}

std::string OrderKeyText(int area, int order) {
  const Area* a = Named(area);
  if (!a || order < 1 || order > int(a->orders.size())) return {};
  return a->orders[size_t(order - 1)].key_text;
}

std::string OrderTagName(int area, int order) {
  const Area* a = Named(area);
  if (!a || order < 1 || order > int(a->orders.size())) return {};
  return a->orders[size_t(order - 1)].tag;
}

int CurrentOrder(int area) {
  return Named(area) ? AreaAt(area).order : 0;
}
int RelationTarget(int, int) {
  return 0;
}
std::string RelationText(int, int) {
  return {};
}
std::vector<std::string> RegisteredDrivers() {
  return {kDriverName};
}

namespace {
// The flag holds whatever SetNetError last set; nothing else in this file changes it.
bool g_net_error = false;
}
bool NetError() {
  return g_net_error;
}
void SetNetError(bool value) {
  g_net_error = value;
}

}  // namespace tables
