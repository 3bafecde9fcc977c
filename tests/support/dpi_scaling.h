// The check of every DPI test: the figures a test measures, taken in a child program at
// 96 DPI and again at 144 and 192 DPI, scale by dpi / 96 within a tolerance.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>

#include "dpi_child.h"

namespace dpi_test {

// Runs `test` at the three DPIs and adds a failure for a child that fails and for each
// figure that does not scale (ScalingFaults). Returns the 96-DPI figures, for the test's
// own checks of them; empty when that child failed.
inline std::map<std::string, int> ExpectFiguresScale(
    const std::string& test, const std::function<Tolerance(const std::string&)>& tolerance) {
  const DpiRun base = RunAtDpi(96, test);
  if (!base.started || base.exit_code != 0 || base.figures.empty()) {
    ADD_FAILURE() << test << " at 96 DPI: "
                  << (base.started ? "failed or measured nothing (see the child's output)"
                                   : "the child did not start");
    return {};
  }
  for (int dpi : {144, 192}) {
    SCOPED_TRACE(dpi);
    const DpiRun run = RunAtDpi(dpi, test);
    if (!run.started) {
      ADD_FAILURE() << "the child did not start";
      continue;
    }
    EXPECT_EQ(run.exit_code, 0u) << "see the child's output";
    for (const std::string& fault : ScalingFaults(base.figures, run.figures, dpi, tolerance))
      ADD_FAILURE() << fault;
  }
  return base.figures;
}

}  // namespace dpi_test
