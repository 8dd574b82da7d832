// CompactIdMap: origins kept once, pairs in sorted blocks. See convert/app/CompactIdMap.h.
#include "convert/app/CompactIdMap.h"

#include <algorithm>
#include <cstring>

namespace {

// The order of the pairs in a block: by key origin, then key sequence.
bool keyBefore(std::uint32_t origin, std::uint32_t sequence, std::uint32_t otherOrigin, std::uint32_t otherSequence) {
    // Origins are ordered by their numbers, not their contents, which is enough for a search: (1,
    // 9) comes before (2, 3), and (2, 3) before (2, 4).
    return origin != otherOrigin ? origin < otherOrigin : sequence < otherSequence;
}

}  // namespace

std::uint32_t CompactIdMap::originOf(const OBID& id, std::uint32_t extra) {
    const Origin origin(id.className, id.hostId, id.timeStamp, id.implemId, extra);
    const auto found = originNumbers_.find(origin);
    if (found != originNumbers_.end()) return found->second;
    const auto number = static_cast<std::uint32_t>(origins_.size());
    // The number is the origin's index in origins_, so both containers must grow together and no
    // entry may move or be removed: stored pairs refer to it by that index.
    origins_.push_back(origin);
    originNumbers_.emplace(origin, number);
    return number;
}

bool CompactIdMap::knownOrigin(const OBID& id, std::uint32_t& number) const {
    // The extra word is 0 because set files keys that way. Looking up without adding keeps unknown
    // keys from growing the tables.
    const auto found = originNumbers_.find(Origin(id.className, id.hostId, id.timeStamp, id.implemId, 0));
    if (found == originNumbers_.end()) return false;
    number = found->second;
    return true;
}

std::size_t CompactIdMap::placeOf(const Block& block, std::uint32_t origin, std::uint32_t sequence) {
    const Pair* begin = block.pairs.get();
    const Pair* place = std::lower_bound(begin, begin + block.count, Pair{origin, sequence, 0, 0},
                                         [](const Pair& a, const Pair& b) {
                                             return keyBefore(a.keyOrigin, a.keySequence, b.keyOrigin, b.keySequence);
                                         });
    return static_cast<std::size_t>(place - begin);
}

void CompactIdMap::set(const OBID& key, const OBID& value) {
    const Pair pair{originOf(key, 0), key.sequence, originOf(value, value.extra), value.sequence};
    if (blocks_.empty() || blocks_.back().count == kBlockPairs) {
        blocks_.push_back(Block{std::make_unique<Pair[]>(kBlockPairs), 0});
    }
    Block& newest = blocks_.back();
    // Only the newest block is searched, so a key held in an older block gets a second pair here,
    // not a replacement.
    const std::size_t place = placeOf(newest, pair.keyOrigin, pair.keySequence);
    Pair* at = newest.pairs.get() + place;
    if (place < newest.count && at->keyOrigin == pair.keyOrigin && at->keySequence == pair.keySequence) {
        *at = pair;
        return;
    }
    // The ranges overlap, hence memmove. With 5 pairs and place 2, pairs 2 to 4 move to 3 to 5;
    // the test for a full block above guarantees the free slot.
    std::memmove(at + 1, at, (newest.count - place) * sizeof(Pair));
    *at = pair;
    ++newest.count;
}

OBID CompactIdMap::find(const OBID& key) const {
    std::uint32_t origin = 0;
    if (!knownOrigin(key, origin)) return OBID::nil();
    // Going from the newest block back lets the pair set last win over an older one for the same
    // key.
    for (auto block = blocks_.rbegin(); block != blocks_.rend(); ++block) {
        const std::size_t place = placeOf(*block, origin, key.sequence);
        // The whole block lies before the key. In a full block this place is one past the array,
        // so it must be tested before the pair is read.
        if (place == block->count) continue;
        const Pair& pair = block->pairs[place];
        if (pair.keyOrigin != origin || pair.keySequence != key.sequence) continue;
        const Origin& kept = origins_[pair.valueOrigin];
        OBID value;
        value.className = std::get<0>(kept);
        value.hostId = std::get<1>(kept);
        value.timeStamp = std::get<2>(kept);
        value.implemId = std::get<3>(kept);
        value.extra = std::get<4>(kept);
        value.sequence = pair.valueSequence;
        return value;
    }
    return OBID::nil();
}
