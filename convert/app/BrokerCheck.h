// BrokerCheck: whether the tool family's broker answers, asked once before the password so that
// a run without its servers says so at once, not after the password was typed twice.
//
// The question is one call that changes nothing at the broker: the image of the broker object,
// what a stub of it reloads (state2). It waits as every call of the ORB does: at most the call
// time-out (ZQ_orb_timeout), and a stop signal ends the run there as at a safe point
// (convert/app/RunSignals.h). A broker that does not answer leaves the ORB's messages, ERROR
// 120096 (where it was looked for, and what to start) among them. Main thread only.
#pragma once

// 0 when the broker answered (or the ORB holds no broker to ask, which the server definition
// then finds); -1 with the ORB's messages on the error stack.
int checkBroker();
