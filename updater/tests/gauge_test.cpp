#include "updater/gauge.h"

#include <gtest/gtest.h>

#include "test_env.h"

namespace updater {
namespace {

TEST(GaugeTest, ProgressClampsAndALowerMaximumPullsItDown) {
  struct Case {
    const char* what;
    int maximum, set_to, advance;
    int progress, percent;
  };
  const Case cases[] = {
      {"in range", 19, 6, 0, 6, 31},
      {"past the maximum", 5, 3, 4, 5, 100},
      {"below zero", 10, -3, 0, 0, 0},
      {"maximum 0 shows 0%", 0, 7, 1, 0, 0},
      {"the agency's 100 on few tables", 40, 100, 0, 40, 100},
  };
  for (const Case& c : cases) {
    Gauge g;
    g.SetMaximum(c.maximum);
    g.SetProgress(c.set_to);
    g.Advance(c.advance);
    EXPECT_EQ(g.progress(), c.progress) << c.what;
    EXPECT_EQ(g.percent(), c.percent) << c.what;
  }
  Gauge g;
  g.SetMaximum(20);
  g.SetProgress(15);
  EXPECT_TRUE(g.SetMaximum(8));
  EXPECT_EQ(g.progress(), 8);
  EXPECT_TRUE(g.SetMaximum(30));  // raising it again leaves the progress where it is
  EXPECT_EQ(g.progress(), 8);
  EXPECT_EQ(g.percent(), 26);
}

TEST(GaugeTest, PortIsToldOfEveryChangeAndOnlyOfChanges) {
  testing::RecordingProgress port;
  MainState state({}, {}, "", port);
  state.SetMaximum(GaugeId::kColumns, 3);
  state.Advance(GaugeId::kColumns);
  state.Advance(GaugeId::kColumns, 5);
  state.Advance(GaugeId::kColumns);  // already full: nothing changes
  state.SetMaximum(GaugeId::kColumns, 3);
  state.SetMaximum(GaugeId::kSteps, 0);
  ASSERT_EQ(port.gauges.size(), 4u);
  EXPECT_EQ(port.gauges[0].maximum, 3);
  EXPECT_EQ(port.gauges[1].progress, 1);
  EXPECT_EQ(port.gauges[2].progress, 3);
  EXPECT_EQ(port.gauges[3].id, GaugeId::kSteps);
  EXPECT_EQ(port.gauges[3].maximum, 0);
}

}  // namespace
}  // namespace updater
