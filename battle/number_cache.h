#pragma once
// A formatted number that is formatted again only when it would read differently. Panels that redraw
// every step show values that move a little on every hit; most moves stay inside the last digit shown,
// and this tells so from the value alone, without formatting.
#include <limits>
#include <string>

#include "battle/number_format.h"

namespace game {

class 数值文本缓存 {
  public:
    // The text of 数值转换(v, fixNum): the last one when v reads the same, else a fresh one.
    const std::string& 转换(double v, int fixNum);
    const std::string& 文本() const { return text_; }
    // True when the last 转换 made a new text.
    bool 变了() const { return changed_; }

  private:
    double value_ = std::numeric_limits<double>::quiet_NaN();
    int fix_ = -1;
    记法 notation_ = 记法::标准;
    int unit_ = -1;
    double shown_ = -1;  // the rounded last digit, in units of the last decimal shown
    bool safe_ = false;
    bool changed_ = false;
    std::string text_;
};

}  // namespace game
