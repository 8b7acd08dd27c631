#pragma once
// Two records of one drive as the evidence tests pack them: "first.doz" (12 s at 10 pictures a
// second, the recorder's clock 37 s off, an impact at 4 s) and "second.doz" right after it;
// the programs' data folder is a fresh one of the test's own.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "tests/support/fixtures.h"

namespace kov::test {

class TwoRecordsTest : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("KOV_DATA_DIR", data_.path().c_str(), 1);
        SynthOptions o;
        o.seconds = 12;
        o.fps = 10;
        o.calm = true;
        o.clock_drift_s = 37;
        o.g_pulses = {{40, 1, -3.0, 1}};  // an impact at 4 s
        first_ = make_record(dir_, o, "first.doz");
        o.start = calendar_time(2026, 12, 18, 8, 30, 12);
        o.g_pulses = {};
        second_ = make_record(dir_, o, "second.doz");
    }
    void TearDown() override { unsetenv("KOV_DATA_DIR"); }

    TempDir dir_, data_;
    std::string first_, second_;
};

}  // namespace kov::test
