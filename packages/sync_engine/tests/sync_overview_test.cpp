/*
 * Checks how the three counts of a sync overview become a posture and two labels. Alerts outrank
 * queued changes, and the synced count shows only when both of those are zero.
 */
#include "sync_engine/sync_overview.h"

#include "support/table_cases.h"

#include <gtest/gtest.h>

namespace velmorant {
namespace {

using testing::forEachCase;

TEST(SyncOverview, LabelsFollowTheWorstStateOfTheQueue) {
  struct Case {
    SyncOverview overview;
    SyncPosture posture;
    QString network;
    QString status;
  };
  // The first row has 5 queued changes and 2 alerts but reports "2 alert(s)", so a lower-ranked
  // count is left out rather than added. With all counts zero the status is "All clear", not "0
  // synced".
  forEachCase<Case>(
      {
          {{.queuedCount = 5, .alertCount = 2, .syncedCount = 40},
           SyncPosture::needsRecovery,
           "Manager review needed",
           "2 alert(s)"},
          {{.queuedCount = 3, .alertCount = 0, .syncedCount = 40},
           SyncPosture::queued,
           "Saved here",
           "3 saved change(s)"},
          {{.queuedCount = 0, .alertCount = 0, .syncedCount = 12},
           SyncPosture::healthy,
           "Ready",
           "12 synced"},
          {{.queuedCount = 0, .alertCount = 0, .syncedCount = 0},
           SyncPosture::healthy,
           "Ready",
           "All clear"},
      },
      [](const Case& c) {
        EXPECT_EQ(c.overview.posture(), c.posture);
        EXPECT_EQ(c.overview.networkLabel(), c.network);
        EXPECT_EQ(c.overview.statusLabel(), c.status);
      });
}

}  // namespace
}  // namespace velmorant
