/*
 * Loads the same one-object scene twice against a local server, once answering at once and once
 * after 400 ms, and steps a fixed number of frames each time. Fetcher's coroutine notes the frame
 * on which it resumed, and the two passes must note the same one.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <memory>
#include <string>

#include "engine/core/runtime.hpp"
#include "engine/core/scenes.hpp"
#include "engine/web/web.hpp"
#include "hosts/common/driver.hpp"
#include "tests/support/registry.hpp"
#include "tests/support/web.hpp"

namespace {

// Fetches one address on its first frame and notes the frame on which the answer arrived.
class Fetcher : public engine::Component {
 public:
  std::string url;
  int arrivedOn = -1;
  std::string body;

 protected:
  // The scene sets `url` only after AddComponent returns, so the fetch starts here and not on
  // creation.
  void OnFirstFrame() override { GetRuntime().StartRoutine(*this, Get()); }

 private:
  engine::Routine Get() {
    engine::FetchRequest request = engine::Fetch(GetRuntime(), url);
    engine::FetchResult result = co_await request;
    arrivedOn = GetRuntime().GetTime().frameCount;
    // A failed fetch leaves its error text here, so the body check below prints the reason.
    body = result.ok ? result.body : result.error;
  }
};

// A script's frames do not depend on how fast the answer comes: the same frames see it.
TEST(DriverFetches, AFixedStepSessionSeesAFetchArriveOnTheSameFrameHoweverSlowTheServer) {
  testweb::Server server(std::map<std::string, std::string>{{"/page.js", "var x;"}});
  int arrived[2] = {};
  for (int slow = 0; slow < 2; ++slow) {
    SCOPED_TRACE(slow ? "slow server" : "quick server");
    server.Delay(std::chrono::milliseconds(slow ? 400 : 0));
    test_support::EngineRegistry registry;
    registry.Add<Fetcher>("Fetcher");
    auto scenes = std::make_shared<engine::CodeScenes>();
    Fetcher* fetcher = nullptr;
    scenes->Scene("Get", [&](engine::Runtime& rt) {
      fetcher = &rt.CreateObject("Fetcher").AddComponent<Fetcher>();
      fetcher->url = server.Url("/page.js");
    });
    // A new runtime for each pass keeps the two frame counts comparable.
    engine::Runtime rt(registry, std::make_unique<engine::MemoryPrefs>());
    rt.SetSceneSource(scenes);
    rt.LoadScene("Get");
    rt.ApplyPendingLoads();
    host::Driver driver(rt);
    // Three frames are 50 ms of game time, far less than the 400 ms delay, so the slow pass
    // succeeds only if stepping waits for the answer.
    driver.Frames(3, 1.0 / 60);
    EXPECT_EQ(fetcher->body, "var x;");
    arrived[slow] = fetcher->arrivedOn;
  }
  // Without this, two fetches that never arrived would compare equal at -1.
  EXPECT_NE(arrived[0], -1);
  EXPECT_EQ(arrived[0], arrived[1]);
}

}  // namespace
