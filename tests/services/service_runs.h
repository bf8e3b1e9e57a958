#pragma once
// A fixture's servers: each started on free ports in one temporary data directory, logging to a file
// of its own, and checked to have come up.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "service_process.h"

namespace svctest {

class ServiceRuns : public ::testing::Test {
  protected:
    std::unique_ptr<ServiceProcess> start(const std::vector<std::string>& extra = {}) {
        auto a = testSettings();
        a.insert(a.end(), {"--data-dir", dir_.path()});
        a.insert(a.end(), extra.begin(), extra.end());
        auto p = std::make_unique<ServiceProcess>(a, dir_.file("log" + std::to_string(++runs_) + ".txt"));
        EXPECT_TRUE(p->ready()) << p->log();
        return p;
    }

    TempDir dir_;
    int runs_ = 0;
};

}  // namespace svctest
