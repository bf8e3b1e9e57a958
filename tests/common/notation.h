#pragma once
// The number notation for the in-process tests: it is process-wide, so a test that reads figures in
// another notation puts the default back for the tests after it, even when an assertion stops it.
#include "battle/number_format.h"

namespace drivertest {

class 记法之下 {
  public:
    explicit 记法之下(game::记法 n) { game::设置记法(n); }
    ~记法之下() { game::设置记法(game::记法::标准); }
    记法之下(const 记法之下&) = delete;
    记法之下& operator=(const 记法之下&) = delete;
};

}  // namespace drivertest
