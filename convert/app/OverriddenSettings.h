// OverriddenSettings: the settings of the process environment that the installation's file
// replaced. The configuration reads the environment's "ZQ_" variables before the
// installation's file (<ZQ_home>/etc/zqenv.zqenv), and a line of the file replaces a variable
// of mode RW, the mode of a plain ZQ_name=value. Nothing else tells an administrator who set
// ZQ_brokerport=7400 that the run uses the file's port instead.
//
// One thread, after the configuration was loaded and the command line's settings applied.
#pragma once

class OverriddenSettings {
public:
    // For each variable of the environment whose value lost to the installation's file and
    // is still replaced now (the command line did not set it again): WARNING 195124 with the
    // name as written, the environment's value, the value in force and the file, and both
    // ways to have the environment's value (ZQ_name='value;PW' in the environment,
    // -ZQ_name=value on the command line). Printed at once, not kept on the error stack.
    // Answers the number of warnings.
    static int warn();
};
