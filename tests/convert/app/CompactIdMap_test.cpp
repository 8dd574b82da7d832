// The compact map of identifiers: keys found whatever their extra word, values given back
// whole, a later pair replacing an earlier one in the newest block and across blocks, keys of
// another class, host, time stamp or implementation id apart, and many pairs set in no order
// answering as a plain map of them does.
#include "convert/app/CompactIdMap.h"

#include "orb/OBID.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

// The file's names apart from those of the other files compiled in one unit with it.
namespace compact_id_map_test {

namespace {

OBID idOf(const char* className, std::uint32_t sequence, std::uint32_t host = 7, std::uint32_t time = 1000,
          std::uint32_t implem = 0x00090002u, std::uint32_t extra = 0) {
    OBID id(host, time);
    id.className = className;
    id.sequence = sequence;
    id.implemId = implem;
    id.extra = extra;
    return id;
}

OBID withExtra(OBID id, std::uint32_t extra) {
    id.extra = extra;
    return id;
}

// Every field of an identifier, extra word included, for comparing values whole.
std::string whole(const OBID& id) {
    return std::string(id.className.chars()) + ":" + std::to_string(id.sequence) + "/" + std::to_string(id.hostId) +
           "/" + std::to_string(id.timeStamp) + "/" + std::to_string(id.implemId) + "/" + std::to_string(id.extra);
}

TEST(CompactIdMap, KeysAnswerWhateverTheirExtraWordAndValuesComeBackWhole) {
    CompactIdMap map;
    const OBID props = idOf("ItemProperties", 5, 7, 1000, 0x00090002u, 4);
    const OBID workItem = idOf("WorkItem", 9, 8, 2000, 0x00090002u, 4);
    EXPECT_TRUE(map.find(props).isNil());
    map.set(props, workItem);
    EXPECT_EQ(whole(map.find(props)), whole(workItem));
    EXPECT_EQ(whole(map.find(withExtra(props, 0))), whole(workItem));
    EXPECT_EQ(whole(map.find(withExtra(props, 12))), whole(workItem));
    // Each other part of the key names another object.
    const OBID others[] = {idOf("WorkItem", 5, 7, 1000), idOf("ItemProperties", 6, 7, 1000),
                           idOf("ItemProperties", 5, 8, 1000), idOf("ItemProperties", 5, 7, 1001),
                           idOf("ItemProperties", 5, 7, 1000, 0x00050001u), OBID::nil()};
    for (const OBID& other : others) EXPECT_TRUE(map.find(other).isNil()) << whole(other);
}

TEST(CompactIdMap, ALaterPairReplacesTheEarlierInTheNewestBlockAndAcrossBlocks) {
    CompactIdMap map;
    const OBID first = idOf("ItemProperties", 1), work1 = idOf("WorkItem", 100, 7, 1000, 0x00090002u, 1);
    const OBID work2 = idOf("WorkItem", 101, 7, 1000, 0x00090002u, 2);
    map.set(first, work1);
    map.set(withExtra(first, 3), work2);
    EXPECT_EQ(whole(map.find(first)), whole(work2));
    // More than a block of other pairs, then the first key again.
    for (std::uint32_t n = 0; n < CompactIdMap::kBlockPairs + 10; ++n) {
        map.set(idOf("ItemProperties", 1000 + n), idOf("WorkItem", 5000 + n));
    }
    EXPECT_EQ(whole(map.find(first)), whole(work2));
    const OBID work3 = idOf("WorkItem", 102, 9, 3000, 0x00090002u, 7);
    map.set(first, work3);
    EXPECT_EQ(whole(map.find(first)), whole(work3));
    EXPECT_EQ(whole(map.find(idOf("ItemProperties", 1000))), whole(idOf("WorkItem", 5000)));
    EXPECT_EQ(whole(map.find(idOf("ItemProperties", 1000 + CompactIdMap::kBlockPairs + 9))),
              whole(idOf("WorkItem", 5000 + CompactIdMap::kBlockPairs + 9)));
}

TEST(CompactIdMap, ManyPairsInNoOrderAnswerAsAPlainMapOfThem) {
    CompactIdMap map;
    std::map<std::string, OBID> expected;
    std::mt19937 random(155);
    const char* const classes[] = {"ItemProperties", "WorkItem", "Item"};
    auto someId = [&](std::uint32_t sequenceRange) {
        return idOf(classes[random() % 3], random() % sequenceRange, 1 + random() % 3, 1000 + random() % 4,
                    0x00090002u, random() % 5);
    };
    // Sequences from a small range, so that keys come again and replace earlier pairs.
    for (int n = 0; n < 3 * static_cast<int>(CompactIdMap::kBlockPairs); ++n) {
        const OBID key = someId(4000), value = someId(1u << 30);
        map.set(key, value);
        expected[whole(withExtra(key, 0))] = value;
    }
    for (int n = 0; n < 20000; ++n) {
        const OBID key = someId(4000);
        const auto found = expected.find(whole(withExtra(key, 0)));
        const std::string answer = found == expected.end() ? whole(OBID::nil()) : whole(found->second);
        ASSERT_EQ(whole(map.find(key)), answer) << whole(key);
    }
}

}  // namespace

}  // namespace compact_id_map_test
