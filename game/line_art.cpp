#include "game/line_art.h"

namespace tc {

std::vector<std::string> ShadedBanner(const std::string& title) {
  const std::string shades = " " + Codes(176, 78);
  const std::string middle = " " + Codes(176) + Codes(219) + std::string(16, ' ') + Codes(176) +
                             " " + Codes(177) + " " + Codes(178) + " " + Codes(219) + title +
                             Codes(219) + " " + Codes(178) + " " + Codes(177) + " " + Codes(176) +
                             std::string(19, ' ') + Codes(219) + Codes(176);
  return {shades, " " + Codes(176) + Rule(219, 223, 74, 219) + Codes(176), middle,
          " " + Codes(176) + Rule(219, 220, 74, 219) + Codes(176), shades};
}

}  // namespace tc
