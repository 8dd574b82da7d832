// ReportHandler: makes a local implementation send its server report at a fixed period (its
// report value, in seconds), through the ORB's scheduler.
//
// The handler keeps only the implementation's id and looks the local implementation up at
// each step, so it does nothing once the implementation is no longer served here. A report
// value of 0 or less never arms the timer.
#pragma once

#include "orb/ImpDescriptor.h"
#include "orb/TimeOutHandler.h"

class ImplementationDef;

class ReportHandler : public TimeOutHandler {
public:
    // The interval is the implementation's report value in seconds.
    explicit ReportHandler(const ImplementationDef& implementation);

    // Arms the repeating timer, only while the implementation is served here.
    void start() override;
    // Asks the local implementation for its report, when it is still served here.
    void onTimeOut() override;

    implemId_t implemId() const { return implemId_; }

private:
    implemId_t implemId_;
};
