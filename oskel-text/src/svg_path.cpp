/*
 * Turns SVG path data into an outline of move, line, quadratic, cubic and close verbs.
 * parse_svg_path() walks the text with a reader whose position the parsing helpers share and
 * advance, and hands absolute points to a PathBuilder. The builder appends verbs and keeps the
 * pen, the subpath start and the last curve controls, on which later relative and smooth commands
 * depend. Bad input ends the parse, and what was built up to there is returned.
 */
#include "oskel-text/svg_path.h"

#include <charconv>
#include <cmath>
#include <string>

namespace oskel {

namespace {

constexpr double kPi = 3.14159265358979323846;

bool is_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}
bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

void skip_space(SvgPathReader& r) {
  while (r.pos < r.text.size() && is_space(r.text[r.pos])) ++r.pos;
}

// After a number or flag: white space, then at most one comma and white space.
void skip_separator(SvgPathReader& r) {
  skip_space(r);
  if (r.pos < r.text.size() && r.text[r.pos] == ',') {
    ++r.pos;
    skip_space(r);
  }
}

// Takes exactly one character, so flags may be packed against what follows: in "0110" two calls
// read 0 and 1, and the number after them is 10.
std::optional<bool> parse_flag(SvgPathReader& r) {
  if (r.pos >= r.text.size() || (r.text[r.pos] != '0' && r.text[r.pos] != '1')) return std::nullopt;
  const bool value = r.text[r.pos++] == '1';
  skip_separator(r);
  return value;
}

bool starts_number(const SvgPathReader& r) {
  if (r.pos >= r.text.size()) return false;
  const char c = r.text[r.pos];
  return is_digit(c) || c == '+' || c == '-' || c == '.';
}

struct PathBuilder {
  Outline out;
  PathPoint current, start;
  std::optional<PathPoint> last_cubic_control, last_quadratic_control;

  void move(PathPoint p) {
    out.push_back({PathVerb::move, {p}});
    current = start = p;
  }
  void line(PathPoint p) {
    out.push_back({PathVerb::line, {p}});
    current = p;
  }
  void quadratic(PathPoint c, PathPoint p) {
    out.push_back({PathVerb::quadratic, {c, p}});
    current = p;
  }
  void cubic(PathPoint c1, PathPoint c2, PathPoint p) {
    out.push_back({PathVerb::cubic, {c1, c2, p}});
    current = p;
  }
  void close() {
    out.push_back({PathVerb::close, {}});
    current = start;
  }

  // The centre parametrisation of an elliptical arc, drawn as cubics of at
  // most a quarter turn each.
  void arc(double rx, double ry, double rotation, bool large, bool sweep, PathPoint to) {
    const PathPoint from = current;
    if (from == to) return;
    rx = std::abs(rx);
    ry = std::abs(ry);
    // A flat ellipse becomes a straight line, which also keeps rx and ry from being zero in the
    // divisions below.
    if (rx == 0 || ry == 0) {
      line(to);
      return;
    }
    const double phi = rotation * kPi / 180, cs = std::cos(phi), sn = std::sin(phi);
    // Half the chord, turned into the ellipse's own axes; the centre is found there and rotated
    // back in cx and cy.
    const double dx = (from.x - to.x) / 2, dy = (from.y - to.y) / 2;
    const double x1 = cs * dx + sn * dy, y1 = -sn * dx + cs * dy;
    // Above 1 the radii cannot span the two end points, so both grow by one factor. With radii 1,
    // no rotation and end points 4 apart in x, x1 is 2 in size, lambda is 4 and the radii become
    // 2.
    const double lambda = (x1 * x1) / (rx * rx) + (y1 * y1) / (ry * ry);
    if (lambda > 1) {
      rx *= std::sqrt(lambda);
      ry *= std::sqrt(lambda);
    }
    const double num = rx * rx * ry * ry - rx * rx * y1 * y1 - ry * ry * x1 * x1;
    const double den = rx * rx * y1 * y1 + ry * ry * x1 * x1;
    // Rounding can leave the quotient just below zero once the radii were scaled; the clamp keeps
    // the root from giving NaN.
    double coef = den == 0 ? 0 : std::sqrt(std::max(0.0, num / den));
    if (large == sweep) coef = -coef;
    const double cx1 = coef * rx * y1 / ry, cy1 = -coef * ry * x1 / rx;
    const double cx = cs * cx1 - sn * cy1 + (from.x + to.x) / 2;
    const double cy = sn * cx1 + cs * cy1 + (from.y + to.y) / 2;
    auto angle = [](double ux, double uy, double vx, double vy) {
      return std::atan2(ux * vy - uy * vx, ux * vx + uy * vy);
    };
    const double theta = angle(1, 0, (x1 - cx1) / rx, (y1 - cy1) / ry);
    double delta = angle((x1 - cx1) / rx, (y1 - cy1) / ry, (-x1 - cx1) / rx, (-y1 - cy1) / ry);
    // atan2 gives the short way round, so a full turn is added or taken away when its sign
    // disagrees with the sweep flag.
    if (!sweep && delta > 0) delta -= 2 * kPi;
    if (sweep && delta < 0) delta += 2 * kPi;
    // The small subtraction stops rounding from adding a segment: a half turn gives 2, not 3. The
    // minimum of 1 keeps the division below valid.
    const int segments = std::max(1, int(std::ceil(std::abs(delta) / (kPi / 2) - 1e-9)));
    const double step = delta / segments;
    // Handle length for a cubic along a unit arc of this step, about 0.5523 for a quarter turn. It
    // takes the sign of step, so both directions share the formulas.
    const double k = 4.0 / 3.0 * std::tan(step / 4);
    // A point of the unit circle's frame (ex, ey) on the rotated ellipse.
    auto point = [&](double ex, double ey) {
      return PathPoint{cx + rx * ex * cs - ry * ey * sn, cy + rx * ex * sn + ry * ey * cs};
    };
    double t = theta;
    for (int i = 0; i < segments; ++i) {
      const double c0 = std::cos(t), s0 = std::sin(t), c1 = std::cos(t + step),
                   s1 = std::sin(t + step);
      const PathPoint p1 = point(c0 - k * s0, s0 + k * c0);
      const PathPoint p2 = point(c1 + k * s1, s1 - k * c1);
      // The last piece ends on the given point itself, so rounding does not shift the pen for
      // later commands.
      const PathPoint end = i + 1 == segments ? to : point(c1, s1);
      cubic(p1, p2, end);
      t += step;
    }
  }
};

}  // namespace

// On failure the reader stays where it was. A number ends where it can no longer continue, so
// "1.5.5" gives 1.5 and 0.5, and "1-2" gives 1 and -2.
std::optional<float> parse_svg_number(SvgPathReader& r) {
  const std::string_view s = r.text;
  size_t i = r.pos;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  const size_t digits_start = i;
  while (i < s.size() && is_digit(s[i])) ++i;
  size_t digits = i - digits_start;
  if (i < s.size() && s[i] == '.') {
    size_t j = i + 1;
    while (j < s.size() && is_digit(s[j])) ++j;
    digits += j - i - 1;
    if (j > i + 1 || digits > 0) i = j;
  }
  if (digits == 0) return std::nullopt;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    // An exponent needs a digit; otherwise the letter stays unread, as in "2em", which gives 2 and
    // leaves "em".
    size_t j = i + 1;
    if (j < s.size() && (s[j] == '+' || s[j] == '-')) ++j;
    if (j < s.size() && is_digit(s[j])) {
      while (j < s.size() && is_digit(s[j])) ++j;
      i = j;
    }
  }
  std::string number(s.substr(r.pos, i - r.pos));
  if (!number.empty() && number[0] == '+') number.erase(0, 1);
  float value = 0;
  const auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), value);
  if (ec == std::errc::result_out_of_range) {
    // Out of range either way: too large reads as infinite, too small to
    // hold as zero. Beyond even a double's range only the exponent's sign
    // tells which.
    double wide = 0;
    const auto [wide_end, wide_ec] =
        std::from_chars(number.data(), number.data() + number.size(), wide);
    const size_t e = number.find_first_of("eE");
    // "1e-50" fits a double and is below 1, so it becomes zero. "1e-400" does not fit, and the
    // minus after its e says zero, while "1e400" becomes infinite.
    const bool tiny = wide_ec == std::errc() ? std::fabs(wide) < 1
                                             : e != std::string::npos && number[e + 1] == '-';
    const bool negative = number[0] == '-';
    value = tiny ? (negative ? -0.0f : 0.0f) : (negative ? -INFINITY : INFINITY);
  } else if (ec != std::errc() || end != number.data() + number.size())
    return std::nullopt;
  r.pos = i;
  skip_separator(r);
  return value;
}

// Data that does not begin with a move gives an empty outline. Each turn of the loop handles one
// command letter, or one further set of arguments for the letter before it.
Outline parse_svg_path(std::string_view data) {
  SvgPathReader r{data, 0};
  skip_space(r);
  if (r.pos >= data.size() || (data[r.pos] != 'M' && data[r.pos] != 'm')) return {};
  PathBuilder b;
  char command = 0;
  auto numbers = [&](float* out, int n) {
    for (int i = 0; i < n; ++i) {
      auto v = parse_svg_number(r);
      if (!v) return false;
      out[i] = *v;
    }
    return true;
  };
  while (true) {
    skip_space(r);
    if (r.pos >= data.size()) break;
    const char c = data[r.pos];
    if (std::string_view("MmLlHhVvCcSsQqTtAaZz").find(c) != std::string_view::npos) {
      command = c;
      ++r.pos;
      skip_space(r);
    } else if (!starts_number(r) || command == 0 || command == 'Z' || command == 'z') {
      break;
    }
    // Lower-case letters sort after upper-case ones. The base stays fixed for the whole command,
    // so the controls and the end of a relative cubic are offsets from the same pen position.
    const bool relative = command >= 'a';
    const PathPoint base = relative ? b.current : PathPoint{};
    auto at = [&](float x, float y) { return PathPoint{base.x + x, base.y + y}; };
    std::optional<PathPoint> cubic_control, quadratic_control;
    float v[7];
    switch (command | 0x20) {
      case 'm':
        if (!numbers(v, 2)) return std::move(b.out);
        b.move(at(v[0], v[1]));
        command = relative ? 'l' : 'L';  // further pairs are lines
        break;
      case 'l':
        if (!numbers(v, 2)) return std::move(b.out);
        b.line(at(v[0], v[1]));
        break;
      case 'h':
        if (!numbers(v, 1)) return std::move(b.out);
        b.line({relative ? b.current.x + v[0] : v[0], b.current.y});
        break;
      case 'v':
        if (!numbers(v, 1)) return std::move(b.out);
        b.line({b.current.x, relative ? b.current.y + v[0] : v[0]});
        break;
      case 'c':
        if (!numbers(v, 6)) return std::move(b.out);
        cubic_control = at(v[2], v[3]);
        b.cubic(at(v[0], v[1]), *cubic_control, at(v[4], v[5]));
        break;
      case 's': {
        if (!numbers(v, 4)) return std::move(b.out);
        const PathPoint cur = b.current;
        // Mirrors the previous control through the pen for a smooth join: pen (10, 10) and control
        // (8, 4) give (12, 16). Without a preceding cubic the control falls on the pen.
        const PathPoint c1 = b.last_cubic_control ? PathPoint{2 * cur.x - b.last_cubic_control->x,
                                                              2 * cur.y - b.last_cubic_control->y}
                                                  : cur;
        cubic_control = at(v[0], v[1]);
        b.cubic(c1, *cubic_control, at(v[2], v[3]));
        break;
      }
      case 'q':
        if (!numbers(v, 4)) return std::move(b.out);
        quadratic_control = at(v[0], v[1]);
        b.quadratic(*quadratic_control, at(v[2], v[3]));
        break;
      case 't': {
        if (!numbers(v, 2)) return std::move(b.out);
        const PathPoint cur = b.current;
        quadratic_control = b.last_quadratic_control
                                ? PathPoint{2 * cur.x - b.last_quadratic_control->x,
                                            2 * cur.y - b.last_quadratic_control->y}
                                : cur;
        b.quadratic(*quadratic_control, at(v[0], v[1]));
        break;
      }
      case 'a': {
        if (!numbers(v, 3)) return std::move(b.out);
        auto large = parse_flag(r);
        if (!large) return std::move(b.out);
        auto sweep = parse_flag(r);
        if (!sweep || !numbers(v + 3, 2)) return std::move(b.out);
        b.arc(v[0], v[1], v[2], *large, *sweep, at(v[3], v[4]));
        break;
      }
      case 'z':
        b.close();
        break;
      default:  // the command letters are checked above
        break;
    }
    // Stores empty values too, so a line or move between two curves stops the second from
    // reflecting the first. A T stores its mirrored control, which lets a chain of them go on
    // reflecting.
    b.last_cubic_control = cubic_control;
    b.last_quadratic_control = quadratic_control;
  }
  return std::move(b.out);
}

}  // namespace oskel
