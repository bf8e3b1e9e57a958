#pragma once
// An engine in a fresh data directory, with the web view's tracking on and a browser-side model fed
// from the same messages a tab would get.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>

#include "app/web_protocol.h"
#include "platform/engine.h"

namespace webtest {

class EngineFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        char tmpl[] = "/tmp/idle-web-XXXXXX";
        dir_ = mkdtemp(tmpl);
        engine_ = std::make_unique<plat::Engine>(plat::EngineConfig{dir_, 7, 0});
    }
    void TearDown() override {
        engine_.reset();
        std::filesystem::remove_all(dir_);
    }
    plat::Engine& engine() { return *engine_; }
    plat::Node& root() { return engine_->root(); }
    // One frame at the 60 fps cap: deferred destruction happens at its end.
    void frame() { engine_->loop().advanceTicks(5); }

    std::string dir_;
    std::unique_ptr<plat::Engine> engine_;
};

// The server's differ and one browser tab's model, kept in step through real messages.
class Stream {
  public:
    explicit Stream(plat::Engine& e) : engine_(e) {}
    void connect() {
        engine_.setTracking(true);
        differ_.reset(engine_.root());
        join(client_);
    }
    // A later tab gets the mirror as it stands.
    void join(app::web::TreeModel& tab) {
        std::string why;
        std::string msg = app::web::fullMessage(differ_.mirror(), nlohmann::json::object());
        ASSERT_TRUE(tab.apply(nlohmann::json::parse(msg), &why)) << why;
    }
    // What pump() does after a frame; returns the number of ops sent.
    size_t send() {
        nlohmann::json ops = differ_.update(engine_, engine_.takeChanges());
        size_t n = ops.size();
        if (n == 0) return 0;
        std::string msg = app::web::diffMessage(std::move(ops), nullptr, {});
        std::string why;
        EXPECT_TRUE(client_.apply(nlohmann::json::parse(msg), &why)) << why << "\n" << msg;
        last_ = msg;
        return n;
    }
    // Empty when the tab, the server's mirror and the live tree agree.
    std::string mismatch() const {
        auto live = app::web::TreeModel::capture(engine_.root());
        std::string d = client_.differenceFrom(live);
        if (!d.empty()) return "tab: " + d + "\nlast message: " + last_;
        d = differ_.mirror().differenceFrom(live);
        if (!d.empty()) return "mirror: " + d;
        return {};
    }
    const std::string& last() const { return last_; }

  private:
    plat::Engine& engine_;
    app::web::Differ differ_;
    app::web::TreeModel client_;
    std::string last_;
};

}  // namespace webtest
