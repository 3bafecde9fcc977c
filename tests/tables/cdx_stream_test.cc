// The streaming index writer gives, byte for byte, the file the whole-image builder gave
// (new tags only, foreign tags kept in front, a directory of several pages, keys handed
// out one by one); the page-by-page reader sees what the image parse sees; a failing
// write or read is reported, never taken as success.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <new>
#include <random>
#include <string>
#include <vector>

#include "cdx_reference_builder.h"
#include "platform/env.h"
#include "tables/cdx_format.h"
#include "tables/sub_codes.h"

namespace tables_test {
namespace {

using namespace tables;

// Sorted keys with record numbers, owned, for a NewTag.
struct Keys {
  int length = 0;
  std::vector<uint8_t> bytes;
  std::vector<uint32_t> recnos;
};

// `count` keys of `length` bytes drawn from few distinct prefixes (so leaves compress)
// with trailing pad bytes, sorted by key then record number.
Keys MakeKeys(size_t count, int length, uint8_t pad, uint32_t seed) {
  std::mt19937 random(seed);
  std::vector<std::pair<std::string, uint32_t>> all;
  for (size_t i = 0; i < count; ++i) {
    std::string k(static_cast<size_t>(length), static_cast<char>(pad));
    const int used = int(random() % uint32_t(length + 1));
    for (int c = 0; c < used; ++c) k[size_t(c)] = char('a' + random() % (c < 3 ? 3 : 26));
    all.push_back({k, uint32_t(i + 1)});
  }
  std::sort(all.begin(), all.end());
  Keys keys;
  keys.length = length;
  for (const auto& [k, r] : all) {
    keys.bytes.insert(keys.bytes.end(), k.begin(), k.end());
    keys.recnos.push_back(r);
  }
  return keys;
}

NewTag TagOf(const std::string& name, const Keys& keys, uint8_t pad, bool unique = false) {
  NewTag t;
  t.name = name;
  t.key_text = "EXPR_" + name;
  t.key_length = keys.length;
  t.pad = pad;
  t.unique = unique;
  t.keys = keys.bytes.data();
  t.recnos = keys.recnos.data();
  t.count = keys.recnos.size();
  t.max_recno = uint32_t(std::max<size_t>(1, keys.recnos.size()));
  return t;
}

ReferenceImage ParsedImage(const std::vector<uint8_t>& bytes) {
  ReferenceImage image;
  image.bytes = bytes;
  CdxFile parsed;
  EXPECT_EQ(ParseCdx(bytes, parsed).message(), "");
  image.tags = parsed.tags;
  return image;
}

TEST(CdxStreamTest, WritesTheBytesOfTheWholeImageBuilder) {
  const Keys tiny = MakeKeys(1, 12, ' ', 1);
  const Keys none = MakeKeys(0, 8, 0, 2);
  const Keys medium = MakeKeys(3000, 30, ' ', 3);
  // Long keys over many records: interior nodes of 6 entries, a tree of five levels.
  const Keys tall = MakeKeys(60000, 70, ' ', 4);
  const Keys numeric = MakeKeys(20000, 8, 0, 5);
  struct Case {
    const char* name;
    std::vector<NewTag> old_tags;  // laid out first, by the reference
    std::vector<size_t> keep;      // of the old file's tags, in tag-list order
    std::vector<NewTag> adds;
  };
  std::vector<Case> cases = {
      {"one tag of one key", {}, {}, {TagOf("ONE", tiny, ' ')}},
      {"an empty tag", {}, {}, {TagOf("EMPTY", none, 0)}},
      {"three new tags",
       {},
       {},
       {TagOf("MEDIUM", medium, ' '), TagOf("TALL", tall, ' '), TagOf("NUM", numeric, 0)}},
      {"a unique tag last", {}, {}, {TagOf("TALL", tall, ' '), TagOf("U", medium, ' ', true)}},
      {"foreign tags kept in front",
       {TagOf("FOREIGN1", tall, ' '), TagOf("FOREIGN2", numeric, 0), TagOf("MEDIUM", tiny, ' ')},
       {0, 1},
       {TagOf("MEDIUM", medium, ' '), TagOf("NUM", numeric, 0)}},
      {"kept tags only", {TagOf("A", medium, ' '), TagOf("B", tall, ' ')}, {1, 0}, {}},
  };
  // Sixty tags of long names: the directory needs more than one page.
  Case many{"a directory of several pages", {}, {}, {}};
  for (uint64_t i = 0; i < 60; ++i)
    many.adds.push_back(
        TagOf("Q" + std::to_string(100000000 + i * 982451653 % 900000000), tiny, ' '));
  cases.push_back(many);
  for (const auto& c : cases) {
    std::vector<const NewTag*> old_list, add_list;
    for (const auto& t : c.old_tags) old_list.push_back(&t);
    for (const auto& t : c.adds) add_list.push_back(&t);
    const std::vector<uint8_t> old_bytes = ReferenceBuildCdx(nullptr, {}, old_list);
    const ReferenceImage old_image = ParsedImage(old_bytes);
    CdxFile old;
    ASSERT_EQ(ParseCdx(old_bytes, old).message(), "") << c.name;
    const bool have_old = !c.old_tags.empty();
    const std::vector<uint8_t> expected =
        ReferenceBuildCdx(have_old ? &old_image : nullptr, c.keep, add_list);
    const std::vector<uint8_t> streamed = BuildCdx(have_old ? &old : nullptr, c.keep, add_list);
    ASSERT_EQ(streamed.size(), expected.size()) << c.name;
    EXPECT_TRUE(streamed == expected) << c.name;
    CdxFile again;
    EXPECT_EQ(ParseCdx(streamed, again).message(), "") << c.name;
    EXPECT_EQ(again.tags.size(), c.keep.size() + c.adds.size()) << c.name;
  }
}

TEST(CdxStreamTest, KeysHandedOutOneByOneAreReadOnceAndGiveTheSameFile) {
  const Keys a = MakeKeys(25000, 40, ' ', 7), b = MakeKeys(9000, 8, 0, 8);
  const std::vector<const Keys*> sources = {&a, &b};
  std::vector<NewTag> tags;
  std::vector<size_t> at(sources.size(), 0);
  std::vector<int> rewinds(sources.size(), 0);
  for (size_t i = 0; i < sources.size(); ++i) {
    NewTag t = TagOf("S" + std::to_string(i), *sources[i], i ? 0 : ' ');
    t.keys = nullptr;
    t.recnos = nullptr;
    t.rewind = [&, i] {
      at[i] = 0;
      ++rewinds[i];
    };
    // The bytes handed out are reused: the writer must not keep pointers to them.
    t.next = [&, i, held = std::vector<uint8_t>(size_t(sources[i]->length))](
                 const uint8_t** key, uint32_t* recno) mutable {
      const Keys& k = *sources[i];
      std::copy_n(k.bytes.begin() + long(at[i] * size_t(k.length)), k.length, held.begin());
      *key = held.data();
      *recno = k.recnos[at[i]++];
    };
    tags.push_back(std::move(t));
  }
  std::vector<const NewTag*> list = {&tags[0], &tags[1]};
  const std::vector<uint8_t> streamed = BuildCdx(nullptr, {}, list);
  for (size_t i = 0; i < sources.size(); ++i) {
    EXPECT_EQ(rewinds[i], 1) << i;
    at[i] = 0;
  }
  const NewTag ra = TagOf("S0", a, ' '), rb = TagOf("S1", b, 0);
  EXPECT_TRUE(streamed == ReferenceBuildCdx(nullptr, {}, {&ra, &rb}));
}

// Record numbers up to 32 bits in leaves whose entries have room for more: the spare
// bits go to the counts, so the record-number width stays at most 32 and the file reads.
TEST(CdxStreamTest, RecordNumbersOfAnyWidthReadBack) {
  for (int length : {1, 5, 40, 240}) {
    for (uint32_t max_recno : {1u, 0x00FFFFFFu, 337313813u, 0xFFFFFFFFu}) {
      Keys keys = MakeKeys(300, length, ' ', uint32_t(length));
      for (size_t i = 0; i < keys.recnos.size(); ++i)
        keys.recnos[i] = max_recno - uint32_t(i % std::min<uint64_t>(max_recno, 300));
      NewTag tag = TagOf("W", keys, ' ');
      tag.max_recno = max_recno;
      CdxFile parsed;
      ASSERT_EQ(ParseCdx(BuildCdx(nullptr, {}, tag), parsed).message(), "")
          << length << " " << max_recno;
      std::vector<uint32_t> recnos;
      EXPECT_EQ(TagRecords(parsed, parsed.tags[0], 0xFFFFFFFFu, recnos).message(), "");
      EXPECT_EQ(recnos, keys.recnos) << length << " " << max_recno;
    }
  }
}

TEST(CdxStreamTest, FailuresOfTheFilesAreReported) {
  const Keys keys = MakeKeys(5000, 20, ' ', 9);
  const NewTag tag = TagOf("K", keys, ' ');
  const std::vector<uint8_t> good = BuildCdx(nullptr, {}, tag);
  // A write refused past the first 8 KiB: the error comes back.
  uint64_t size = 0;
  const int code = WriteCdx(
      nullptr, {}, {&tag},
      [](uint64_t offset, const uint8_t*, size_t n) {
        return offset + n > 8192 ? platform::kDiskFull : platform::kOk;
      },
      &size);
  EXPECT_EQ(code, platform::kDiskFull);
  // A reader that fails at one page: the parse says so instead of walking on.
  CdxFile parsed;
  ASSERT_EQ(ParseCdx(good, parsed).message(), "");
  const uint32_t leaf = parsed.tags[0].leaves[1];
  auto image = std::make_shared<std::vector<uint8_t>>(good);
  const xb::Status read = ParseCdx(
      good.size(),
      [image, leaf](uint64_t offset, uint8_t* page) {
        if (offset == leaf) return false;
        std::copy_n(image->begin() + long(offset), kCdxPage, page);
        return true;
      },
      parsed);
  EXPECT_EQ(read.code(), kCorruptionSubCode);
  EXPECT_EQ(read.message(),
            "tag K: the index file could not be read at offset " + std::to_string(leaf));
  // Copying a kept tag whose pages can no longer be read fails the write.
  CdxFile old;
  ASSERT_EQ(ParseCdx(good, old).message(), "");
  old.read = [](uint64_t, uint8_t*) { return false; };
  std::vector<uint8_t> out;
  EXPECT_EQ(WriteCdx(
                &old, {0}, {},
                [&out](uint64_t offset, const uint8_t* data, size_t n) {
                  if (out.size() < offset + n) out.resize(offset + n);
                  std::copy_n(data, n, out.begin() + long(offset));
                  return platform::kOk;
                },
                &size),
            platform::kReadFault);
}

// Running out of memory while the keys are read reaches the caller as the exception,
// which the tag build turns into its memory error; it must never end the program.
TEST(CdxStreamTest, OutOfMemoryWhileReadingKeysReachesTheCaller) {
  const Keys keys = MakeKeys(2000, 10, ' ', 4);
  std::vector<NewTag> tags;
  for (int i = 0; i < 3; ++i) {
    NewTag t = TagOf("M" + std::to_string(i), keys, ' ');
    t.keys = nullptr;
    t.recnos = nullptr;
    auto at = std::make_shared<size_t>(0);
    t.rewind = [at, i] {
      *at = 0;
      if (i == 2) throw std::bad_alloc();
    };
    t.next = [&keys, at](const uint8_t** key, uint32_t* recno) {
      *key = keys.bytes.data() + *at * size_t(keys.length);
      *recno = keys.recnos[(*at)++];
    };
    tags.push_back(std::move(t));
  }
  const std::vector<const NewTag*> list = {&tags[0], &tags[1], &tags[2]};
  EXPECT_THROW(BuildCdx(nullptr, {}, list), std::bad_alloc);
}

}  // namespace
}  // namespace tables_test
