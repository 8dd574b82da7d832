// Test support for the server side: an in-memory client connection of the tests' own, which
// keeps pending change notices like a client connection does and encodes each reply it sends
// as the TCP transport writes it (the reply header, then after an accepted or rejected reply
// the error stack as error list), and a decoder that reads such bytes back as a client does.
#pragma once

#include "XdrTestBuffer.h"
#include "base/ExceptionHandler.h"
#include "orb/BOA.h"
#include "orb/ErrorList.h"
#include "orb/MemRecStream.h"
#include "orb/ReplyHeader.h"
#include "orb/ReplyTransport.h"

#include <map>
#include <vector>

namespace orbtest {

class MemoryTransport : public ReplyTransport {
public:
    int sendReply(ReplyHeader& reply) override {
        contextsWhileSending.push_back(BOA::currentContext());
        if (failSends) return -1;
        Encoder out;
        out.stream() << reply;
        if (reply.kind != ReplyHeader::kInfo) out.stream() << ExceptionHandler::instance();
        if (!out.stream().good()) return -1;
        sent.push_back(out.bytes());
        return 0;
    }
    void collectDeltas(ORB_Sequence<ObjectDelta>& list) override {
        for (const auto& [id, kind] : pending) {
            if (kind == ObjectDelta::kChanged || kind == ObjectDelta::kDeleted) {
                *list.at(list.length, 1) = ObjectDelta(id, kind);
            }
        }
    }
    void deltasSent(ORB_Sequence<ObjectDelta>& list) override {
        for (int32_t i = 0; i < list.length; ++i) {
            const ObjectDelta& delta = *list.at(i, 0);
            auto found = pending.find(delta.id);
            if (found == pending.end()) continue;
            if (delta.kind == ObjectDelta::kChanged) found->second = ObjectDelta::kReported;
            if (delta.kind == ObjectDelta::kDeleted) pending.erase(found);
        }
    }
    void markAllClean() override {
        for (auto& entry : pending) entry.second = ObjectDelta::kReported;
    }

    std::map<OBID, int> pending;
    std::vector<std::vector<char>> sent;
    std::vector<ReplyContext*> contextsWhileSending;
    bool failSends = false;
};

// A sent reply as the client reads it: the header, the result block of a success and the
// error list that follows an accepted or rejected reply.
struct ClientView {
    explicit ClientView(const std::vector<char>& bytes) {
        Decoder in(bytes);
        in.stream() >> header;
        if (header.isSuccess()) {
            result.readFrom(in.stream());
            if (result.unreadCount() > 0) result.skipRecord();
        }
        if (header.kind != ReplyHeader::kInfo) in.stream() >> errors;
        good = in.stream().good();
        consumed = in.position();
    }

    ReplyHeader header;
    MemRecStream result{MemRecStream::kDecode};
    ExceptionHandler errors;
    bool good = false;
    unsigned consumed = 0;
};

}  // namespace orbtest
