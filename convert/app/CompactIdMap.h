// CompactIdMap: identifiers to identifiers in 16 bytes a pair, for a look-up that gets an entry
// for every few dozen rows of a repository and lives for the whole run (the work items by
// item-properties object, convert/app/ReaderTables.h).
//
// A key answers as ValueDict's keys hashed by OBID::hash and compared by OBID::compare do: its
// extra word plays no part; a pair set later for a key replaces the earlier one; a key never
// set answers the nil identifier. The value comes back whole, extra word included.
//
// Each pair keeps the two sequence numbers and, for each identifier, the number of its origin:
// the host, time stamp, implementation id and class name it shares with the other identifiers
// its creating process made (and, for a value, its extra word), each origin kept once. The
// pairs are kept sorted by key in blocks of kBlockPairs, looked up by binary search from the
// newest block on; the newest block takes each new pair in its place. No block is ever
// reallocated or merged, so the memory grows by the pairs alone, without the doubling of a
// growing table. Main thread only.
#pragma once

#include "base/String.h"
#include "orb/OBID.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <tuple>
#include <vector>

class CompactIdMap {
public:
    // The pairs of one block: 4,096 of 16 bytes, 64 KiB.
    static constexpr std::size_t kBlockPairs = 4096;

    CompactIdMap() = default;
    CompactIdMap(const CompactIdMap&) = delete;
    CompactIdMap& operator=(const CompactIdMap&) = delete;

    // Maps key to value, replacing what an earlier set mapped key to.
    void set(const OBID& key, const OBID& value);
    // The value set last for key, or the nil identifier when none was.
    OBID find(const OBID& key) const;

private:
    // What identifiers of one process share: class name, host, time stamp, implementation id,
    // and the extra word (0 for keys).
    using Origin = std::tuple<String, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t>;
    struct Pair {
        std::uint32_t keyOrigin;
        std::uint32_t keySequence;
        std::uint32_t valueOrigin;
        std::uint32_t valueSequence;
    };
    struct Block {
        std::unique_ptr<Pair[]> pairs;
        std::size_t count = 0;
    };

    // The number of an origin, kept from now on.
    std::uint32_t originOf(const OBID& id, std::uint32_t extra);
    // The number of an origin already kept; false when none is.
    bool knownOrigin(const OBID& id, std::uint32_t& number) const;
    // The place of key in block (the first pair not before it).
    static std::size_t placeOf(const Block& block, std::uint32_t origin, std::uint32_t sequence);

    std::map<Origin, std::uint32_t> originNumbers_;
    std::vector<Origin> origins_;
    std::vector<Block> blocks_;
};
