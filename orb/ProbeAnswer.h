// ProbeAnswer: the serving side of a probe (request kind 5, orb/Probe.h): the client time it
// carries becomes one sample of the connection's probe analyser, and the reply carries the
// analyser's judgement as one int output.
#pragma once

class ORB_Args;
class ProbeAnalyzer;

// Adds the sample (clientTime, serverTime) to analyzer and answers the process-wide argument
// list of the probe's reply: one int output holding analyzer's delayTooLarge (1 or 0). The
// list owns its value, which its release frees (the reply's finishReply does).
ORB_Args* ORB_answerProbe(ProbeAnalyzer& analyzer, long clientTime, long serverTime);
