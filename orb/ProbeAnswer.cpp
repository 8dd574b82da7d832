// The probe's answer: one sample more, and the judgement as the reply's int output.
#include "orb/ProbeAnswer.h"

#include "orb/ORB_Arg.h"
#include "orb/Probe.h"

namespace {

// The reply's argument list: made on first use, never destroyed.
struct ProbeReplyArgs {
    ProbeReplyArgs() : list{&answer, nullptr}, args(list, ORB_Args::kOwnsValues) {}

    ORB_Arg<int> answer{ORB_AbstractArgument::kOutput};
    ORB_AbstractArgument* list[2];
    ORB_Args args;
};

ProbeReplyArgs& replyArgs() {
    static ProbeReplyArgs* reply = new ProbeReplyArgs;
    return *reply;
}

}  // namespace

ORB_Args* ORB_answerProbe(ProbeAnalyzer& analyzer, long clientTime, long serverTime) {
    analyzer.addSample(clientTime, serverTime);
    ProbeReplyArgs& reply = replyArgs();
    reply.args.release();
    reply.answer.value = new int(analyzer.delayTooLarge());
    return &reply.args;
}
