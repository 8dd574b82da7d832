// The configuration as each test finds it: the program saves, before each test, the process
// variables of the configuration ("ZQ_..." in any case, and ZorquelUserEnv) and the home
// roots of ZQ_PathName, and puts them back after it. When a test changed a variable, the
// global configuration is loaded again from the variables put back, which drops the test's
// own sets. The version information derived from ZQ_dbms is derived again after every test.
//
// Values that a higher library reads once from the configuration are forgotten by keepers of
// their own, registered where the tests that change them are.
//
// The keeping registers itself: its object library (stratmig_testkeeper) links into every
// folder program, but not into a program of a file named after ALONE, which tests the process
// without the base library's parts that the keeping uses.
#pragma once
