// The factors between the units of time that the clocks and time-outs convert between.
#pragma once

constexpr long kNanosecondsPerMicrosecond = 1000;
constexpr long kNanosecondsPerMillisecond = 1000000;
constexpr long kMicrosecondsPerMillisecond = 1000;
constexpr long kMicrosecondsPerSecond = 1000000;
constexpr long kMillisecondsPerSecond = 1000;
