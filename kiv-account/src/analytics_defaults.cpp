#include "kiv-account/analytics.h"

namespace kiv::account {

AnalyticsClient default_analytics_client() {
  return AnalyticsClient(KIV_ANALYTICS_ORIGIN, KIV_ANALYTICS_PROJECT_KEY);
}

}  // namespace kiv::account
